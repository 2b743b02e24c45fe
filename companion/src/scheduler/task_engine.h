#pragma once
// What carries out one run of a scheduled task. The scheduler owns timing, bookkeeping and
// limits; an engine only turns the task's prompt into the agent's answer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "services.h"

namespace companion {

struct TaskRunRequest {
  std::int64_t user_id = 0;
  std::string task_id;
  std::string name;
  std::string description;  // the prompt
  std::string agent_type;   // the specialist
};

struct TaskRunOutcome {
  bool ok = false;
  std::string output;
  std::optional<std::int64_t> tokens_used;  // nothing when the provider gave no figures
  std::string error;                        // why it failed, when !ok
};

class TaskEngine {
 public:
  virtual ~TaskEngine() = default;
  // Runs on a thread of the scheduler's; gives up soon after `keep_going` turns false.
  virtual TaskRunOutcome run(const TaskRunRequest& request, const std::function<bool()>& keep_going) = 0;
};

// The swarm engine with one agent, the task's specialist, on the administrator's default
// provider (as POST /api/swarm/execute does for a team of one).
class SwarmTaskEngine final : public TaskEngine {
 public:
  explicit SwarmTaskEngine(Services& services) : services_(services) {}
  TaskRunOutcome run(const TaskRunRequest& request, const std::function<bool()>& keep_going) override;

 private:
  Services& services_;
};

}  // namespace companion

#pragma once
// One swarm run, streamed as server-sent events {agent, msg, color, isDone}: the
// orchestrator's plan, each agent's answer as it finishes, and one closing line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/swarm_plan.h"
#include "http/event_stream.h"
#include "services.h"

namespace companion {

struct SwarmRequest {
  std::string task;
  std::vector<SwarmAgent> agents;
};

// Carries the run to its end on the calling thread (a background thread of the gateway) and
// closes the stream. Agents that need nobody else's output work in parallel on up to four
// threads, all joined before this returns. A client that hangs up stops the run: no model
// call starts after that.
void run_swarm(Services& services, std::int64_t user_id, const SwarmRequest& request,
               const std::shared_ptr<kelt::http::EventStream>& stream);

}  // namespace companion

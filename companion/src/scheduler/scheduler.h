#pragma once
// Fires every active task at its cron times and keeps a record of each run. One thread plans
// and starts runs; each run has a thread of its own, and at most `max_parallel_runs` go at once.
// Several instances may plan on one database: each due time is claimed in a transaction, so
// exactly one of them starts it, and a run is held by a claim its instance keeps renewing.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "cron.h"
#include "database.h"
#include "scheduler/clock.h"
#include "scheduler/task_engine.h"

namespace companion {

struct SchedulerSettings {
  std::chrono::seconds run_limit{600};
  int max_parallel_runs = 2;
  int kept_runs = 50;
  size_t max_output_bytes = 64 * 1024;
  CronZone zone = CronZone::local;
};

extern const char* const kInterruptedRun;

class Scheduler {
 public:
  Scheduler(Database& db, TaskEngine& engine, Clock& clock, SchedulerSettings settings = {});
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Marks runs a previous process left "running" as interrupted, gives every task that missed
  // a time while the service was down one catch-up run, and starts the scheduling thread.
  void start();
  // Stops planning, ends the runs in progress as interrupted and waits for their threads.
  void stop();

  // A task was created, paused or resumed: plan again now.
  void wake();
  // A task was deleted: its run in progress, if any, is told to give up.
  void forget(const std::string& task_id);

  // When a task with this schedule fires next, after now by this scheduler's clock (ms).
  std::optional<std::int64_t> next_run_ms(const CronSchedule& schedule) const;
  CronZone zone() const { return settings_.zone; }

 private:
  struct Run {
    std::string run_id;
    std::int64_t deadline_ms = 0;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> timed_out{false};
    std::atomic<bool> done{false};
    std::thread thread;
  };

  void loop();
  // One pass: ends overdue runs, starts due ones; answers when the next pass is needed (ms).
  std::int64_t plan(std::int64_t now);
  void start_run(const struct DueTask& task, const std::string& run_id, std::int64_t now);
  // Renews this instance's claims (a run whose claim is gone is told to give up) and ends the
  // runs other instances abandoned.
  void keep_claims(std::int64_t now);
  void carry_out(std::shared_ptr<Run> run, TaskRunRequest request);
  std::optional<std::int64_t> next_after(const std::string& cron_expression, std::int64_t now) const;

  Database& db_;
  TaskEngine& engine_;
  Clock& clock_;
  const SchedulerSettings settings_;
  const std::string owner_;  // this scheduler's name on the runs it carries out
  std::int64_t claims_kept_at_ = 0;  // planning thread only

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool woken_ = false;
  std::map<std::string, std::shared_ptr<Run>> runs_;  // by task id; guarded by mutex_
  std::set<std::string> catch_up_;                    // tasks owed a catch-up run; planning thread only
  std::thread thread_;
};

}  // namespace companion

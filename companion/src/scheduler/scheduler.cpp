/*
 * Plans due tasks on one thread and carries out each run on a thread of its own. loop() alternates
 * plan() with a wait; plan() reaps ended runs, times out overdue ones, renews claims and claims
 * due times, and start_run() hands a claimed one to carry_out(). That calls the engine, stores the
 * end, sets `done` and wakes the planner, which joins the thread. mutex_ guards runs_, stopping_
 * and woken_, and must not be held while joining, because a finishing run needs it.
 */
#include "scheduler/scheduler.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "log.h"
#include "scheduler/run_owner.h"
#include "scheduler/run_store.h"

namespace companion {

const char* const kInterruptedRun = "Interrumpida: el servicio se detuvo.";

namespace {

// Upper bound of a wait, so a change in the database that nobody announced with wake() is noticed
// within a minute.
constexpr std::int64_t kLongestWaitMs = 60'000;
constexpr std::int64_t kRetryAfterFailureMs = 5'000;
// A run's claim lasts this long unless renewed; an instance renews its claims this often.
constexpr std::int64_t kClaimMs = 60'000;
// Six renewals fit into one claim: after one fails, about 50 s are left for others to succeed
// before the claim lapses.
constexpr std::int64_t kRenewEveryMs = 10'000;
// A due task waiting for a slot that another instance holds looks again after this.
constexpr std::int64_t kSlotRetryMs = 2'000;

}  // namespace

Scheduler::Scheduler(Database& db, TaskEngine& engine, Clock& clock, SchedulerSettings settings)
    : db_(db), engine_(engine), clock_(clock), settings_(settings), owner_(new_run_owner()) {}

// The owner name is released only after stop() has joined the threads and ended the rows that
// carry it. An earlier stop() makes this one return at once.
Scheduler::~Scheduler() {
  stop();
  release_run_owner(owner_);
}

void Scheduler::start() {
  const auto now = clock_.now_ms();
  if (auto interrupted = interrupt_abandoned(db_, owner_, now, kInterruptedRun, run_owner_is_gone); !interrupted) {
    log_line("scheduler: " + interrupted.error());
  } else if (*interrupted > 0) {
    log_line("scheduler: " + std::to_string(*interrupted) + " run(s) left unfinished by the last stop marked interrupted");
  }
  // Abandoned runs were handled just above, so the first keep_claims() is due one interval from
  // now.
  claims_kept_at_ = now;
  // Only marks the overdue tasks; plan() starts them because their stored time is past. A task has
  // one stored time, so it gets one catch-up run however many times it missed.
  if (auto tasks = active_tasks(db_)) {
    for (const auto& task : *tasks)
      if (task.next_run_at && *task.next_run_at <= now) catch_up_.insert(task.id);
  } else {
    log_line("scheduler: " + tasks.error());
  }
  // Started last: from here on catch_up_ and claims_kept_at_ belong to the planning thread and are
  // used without a lock.
  thread_ = std::thread([this] { loop(); });
}

void Scheduler::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    for (auto& [task_id, run] : runs_) run->cancelled = true;
  }
  changed_.notify_all();
  if (!thread_.joinable()) return;  // never started
  // The planner goes first, so nothing can add to runs_ after the swap below.
  thread_.join();
  std::map<std::string, std::shared_ptr<Run>> runs;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but joined without it: carry_out() locks mutex_ before it ends, so
    // joining while holding it would deadlock.
    runs.swap(runs_);
  }
  for (auto& [task_id, run] : runs)
    if (run->thread.joinable()) run->thread.join();
  // The joined runs have tried to store their own end; this catches rows that are still 'running',
  // for instance because that failed.
  if (auto interrupted = interrupt_owned(db_, owner_, clock_.now_ms(), kInterruptedRun); !interrupted)
    log_line("scheduler: " + interrupted.error());
}

void Scheduler::wake() {
  {
    std::lock_guard lock(mutex_);
    // The flag keeps a wake that arrives while plan() is running, when nobody is waiting on the
    // condition variable.
    woken_ = true;
  }
  changed_.notify_all();
}

void Scheduler::forget(const std::string& task_id) {
  {
    std::lock_guard lock(mutex_);
    // The run stays in runs_ until its thread reports `done`; the flag only makes `keep_going`
    // answer false.
    if (auto found = runs_.find(task_id); found != runs_.end()) found->second->cancelled = true;
    woken_ = true;
  }
  changed_.notify_all();
}

// Cron times are in whole seconds, stored times in ms: for "* * * * *" a `now` of 90500 becomes
// 90, the next minute is 120, and 120000 is returned. Nothing comes back when the expression does
// not parse or has no next time.
std::optional<std::int64_t> Scheduler::next_after(const std::string& cron_expression, std::int64_t now) const {
  const auto schedule = parse_cron(cron_expression);
  if (!schedule) return std::nullopt;
  const auto next = next_cron_time(*schedule, now / 1000, settings_.zone);
  if (!next) return std::nullopt;
  return *next * 1000;
}

std::optional<std::int64_t> Scheduler::next_run_ms(const CronSchedule& schedule) const {
  const auto next = next_cron_time(schedule, clock_.now_ms() / 1000, settings_.zone);
  if (!next) return std::nullopt;
  return *next * 1000;
}

void Scheduler::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Cleared before planning, not after, so that a wake during the pass leads to another pass
    // instead of a wait.
    woken_ = false;
    lock.unlock();
    const auto now = clock_.now_ms();
    const auto next_pass = plan(now);
    lock.lock();
    if (stopping_ || woken_) continue;
    clock_.wait_until(changed_, lock, std::min(next_pass, now + kLongestWaitMs));
  }
}

// Runs on the planning thread only. Reaping and timeouts come before the due tasks, so that slots
// and busy tasks are up to date when claims are made.
std::int64_t Scheduler::plan(std::int64_t now) {
  std::int64_t next_pass = now + kLongestWaitMs;
  std::vector<std::shared_ptr<Run>> ended;
  std::vector<std::string> overdue;
  std::set<std::string> busy_tasks;
  int timed_out_going = 0;
  {
    std::lock_guard lock(mutex_);
    for (auto it = runs_.begin(); it != runs_.end();) {
      auto& run = it->second;
      if (run->done) {
        // Joined further down, outside the lock: after setting `done` the thread still calls
        // wake(), which needs mutex_.
        ended.push_back(run);
        it = runs_.erase(it);
        continue;
      }
      if (!run->timed_out && now >= run->deadline_ms) {
        // Set before `cancelled`: a run that gives up because of the second flag must already see
        // the first, or it would store its end as cancelled instead of leaving it to the timeout
        // below.
        run->timed_out = true;
        run->cancelled = true;
        overdue.push_back(run->run_id);
      } else if (!run->timed_out) {
        next_pass = std::min({next_pass, run->deadline_ms, now + kRenewEveryMs});
      }
      // A timed-out run has no 'running' row any more, but its thread may go on for a while. It is
      // counted here so that claim_run() still treats its slot as taken.
      if (run->timed_out) ++timed_out_going;
      busy_tasks.insert(it->first);
      ++it;
    }
  }
  for (auto& run : ended) run->thread.join();
  // Stored before this pass claims anything, so the row no longer counts as running and only
  // timed_out_going stands for it.
  for (const auto& run_id : overdue) {
    RunEnd end{.status = "timeout",
               .output = "",
               .output_truncated = false,
               .tokens_used = std::nullopt,
               .error = "Se superó el tiempo máximo de una ejecución (" + std::to_string(settings_.run_limit.count()) + " s).",
               .finished_at = now};
    if (auto done = finish_run(db_, run_id, end); !done) log_line("scheduler: " + done.error());
  }
  if (now - claims_kept_at_ >= kRenewEveryMs) keep_claims(now);

  auto tasks = active_tasks(db_);
  if (!tasks) {
    log_line("scheduler: " + tasks.error());
    return now + kRetryAfterFailureMs;
  }
  const auto skipped = [](const DueTask& task) {
    log_line("scheduler: task " + task.id + " is still running; its run due at " + std::to_string(*task.next_run_at) +
             " ms is skipped");
  };
  for (const auto& task : *tasks) {
    if (task.next_run_at && *task.next_run_at > now) {
      next_pass = std::min(next_pass, *task.next_run_at);
      continue;
    }
    // Counted from now, not from the missed time: an hourly task due at 09:00 and seen at 12:10
    // runs once and moves to 13:00, without separate runs for 10:00, 11:00 and 12:00.
    const auto next = next_after(task.cron_expression, now);
    if (!task.next_run_at) {
      // A task without a time is only planned here; it runs when that time comes.
      if (auto saved = move_next_run(db_, task.id, std::nullopt, next); !saved) log_line("scheduler: " + saved.error());
    } else if (busy_tasks.contains(task.id)) {
      // Decided from this instance's threads, because the database does not show a timed-out run
      // that is still going.
      skipped(task);
      catch_up_.erase(task.id);
      if (auto saved = move_next_run(db_, task.id, task.next_run_at, next); !saved) log_line("scheduler: " + saved.error());
    } else {
      const RunStart start{.task_id = task.id, .scheduled_for = *task.next_run_at, .started_at = now,
                           .catch_up = catch_up_.contains(task.id)};
      auto claim = claim_run(db_, start, next, {owner_, now + kClaimMs}, settings_.max_parallel_runs, timed_out_going);
      if (!claim) {
        log_line("scheduler: task " + task.id + " not started: " + claim.error());
        // The due time has not moved and the catch-up mark stays, so the retry makes the same
        // claim.
        next_pass = std::min(next_pass, now + kRetryAfterFailureMs);
        continue;
      }
      using Outcome = ClaimAnswer::Outcome;
      if (claim->outcome == Outcome::full) {
        // Waiting for a free slot: a run of ours that ends wakes the planner, one elsewhere does not.
        next_pass = std::min(next_pass, now + kSlotRetryMs);
        continue;
      }
      // The mark belongs to this one due time, so it also goes when the time was skipped or taken
      // by another instance.
      catch_up_.erase(task.id);
      if (claim->outcome == Outcome::started) start_run(task, claim->run_id, now);
      if (claim->outcome == Outcome::busy) skipped(task);
    }
    if (next) next_pass = std::min(next_pass, *next);
  }
  return next_pass;
}

void Scheduler::keep_claims(std::int64_t now) {
  claims_kept_at_ = now;
  std::vector<std::pair<std::string, std::shared_ptr<Run>>> held;
  {
    // Copied under the lock so that the database calls below run without it; the shared pointers
    // keep each Run alive meanwhile.
    std::lock_guard lock(mutex_);
    for (const auto& [task_id, run] : runs_)
      if (!run->timed_out && !run->done) held.emplace_back(task_id, run);
  }
  for (const auto& [task_id, run] : held) {
    auto renewed = renew_claim(db_, run->run_id, {owner_, now + kClaimMs});
    if (!renewed) {
      // An error does not stop the run: its last claim may still hold, and the next round tries
      // again.
      log_line("scheduler: " + renewed.error());
    } else if (!*renewed && !run->done) {
      log_line("scheduler: task " + task_id + " run " + run->run_id + " is no longer ours (deleted or taken over); stopping it");
      run->cancelled = true;
    }
  }
  if (auto ended = interrupt_abandoned(db_, owner_, now, kInterruptedRun, run_owner_is_gone); !ended) {
    log_line("scheduler: " + ended.error());
  } else if (*ended > 0) {
    log_line("scheduler: " + std::to_string(*ended) + " run(s) abandoned by a stopped instance marked interrupted");
  }
}

void Scheduler::start_run(const DueTask& task, const std::string& run_id, std::int64_t now) {
  auto run = std::make_shared<Run>();
  run->run_id = run_id;
  run->deadline_ms = now + std::chrono::duration_cast<std::chrono::milliseconds>(settings_.run_limit).count();
  TaskRunRequest request{task.user_id, task.id, task.name, task.description, task.agent_type};
  // Held until the run is in runs_. The new thread has to take mutex_ before it can finish, so it
  // cannot report `done` before its entry exists.
  std::lock_guard lock(mutex_);
  // claim_run() has already stored the row as 'running'. When no thread can be created nobody
  // would end it, so it is ended here.
  try {
    run->thread = std::thread([this, run, request = std::move(request)] { carry_out(run, request); });
  } catch (const std::system_error& error) {
    (void)finish_run(db_, run->run_id,
                     {.status = "error", .output = "", .output_truncated = false, .tokens_used = std::nullopt,
                      .error = std::string("No se pudo iniciar la ejecución: ") + error.what(), .finished_at = now});
    return;
  }
  // One entry per task: replacing one could destroy a thread that is still joinable, which calls
  // std::terminate. plan() prevents that by skipping the tasks in busy_tasks.
  runs_[task.id] = std::move(run);
}

void Scheduler::carry_out(std::shared_ptr<Run> run, TaskRunRequest request) {
  TaskRunOutcome outcome;
  try {
    // An exception that leaves a thread's function ends the whole process, so a std::exception
    // becomes a failed outcome.
    outcome = engine_.run(request, [&run] { return !run->cancelled.load(); });
  } catch (const std::exception& error) {
    outcome = {.ok = false, .output = "", .tokens_used = std::nullopt, .error = error.what()};
  }
  bool stopping = false;
  {
    std::lock_guard lock(mutex_);
    stopping = stopping_;
  }
  // Trimmed first, so that the run is "done" the moment its end is stored.
  if (auto trimmed = trim_runs(db_, request.task_id, settings_.kept_runs); !trimmed)
    log_line("scheduler: " + trimmed.error());
  // The planner has stored the end of a timed-out run, so the late outcome is dropped.
  if (!run->timed_out) {
    RunEnd end;
    end.finished_at = clock_.now_ms();
    // Cancelling wins over the outcome: even a complete answer is not stored.
    if (run->cancelled) {
      end.status = "error";
      end.error = stopping ? kInterruptedRun : "Cancelada: la tarea se eliminó.";
    } else {
      auto [text, cut] = capped_output(std::move(outcome.output), settings_.max_output_bytes);
      end.status = outcome.ok ? "success" : "error";
      end.output = std::move(text);
      end.output_truncated = cut;
      end.tokens_used = outcome.tokens_used;
      end.error = outcome.ok ? "" : outcome.error;
    }
    if (auto done = finish_run(db_, run->run_id, end); !done) log_line("scheduler: " + done.error());
  }
  // Set last, because the planner joins as soon as it sees it. The wake then lets a waiting task
  // have the slot at once.
  run->done = true;
  wake();
}

}  // namespace companion

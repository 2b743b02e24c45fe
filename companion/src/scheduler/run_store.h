#pragma once
// The stored runs of scheduled tasks (table task_runs) and each task's next time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database.h"

namespace companion {

struct DueTask {
  std::string id;
  std::int64_t user_id = 0;
  std::string name;
  std::string description;
  std::string cron_expression;
  std::string agent_type;
  std::optional<std::int64_t> next_run_at;  // ms; nothing until the scheduler has planned it
};

struct RunStart {
  std::string task_id;
  std::int64_t scheduled_for = 0;  // ms
  std::int64_t started_at = 0;     // ms
  bool catch_up = false;
};

struct RunEnd {
  std::string status;  // success, error, timeout
  std::string output;
  bool output_truncated = false;
  std::optional<std::int64_t> tokens_used;
  std::string error;
  std::int64_t finished_at = 0;  // ms
};

// The first `max_bytes` of `text` (never splitting a UTF-8 sequence) followed by the marker
// when it was longer; the flag says whether it was cut.
std::pair<std::string, bool> capped_output(std::string text, size_t max_bytes);
extern const char* const kOutputCutMarker;

kelt::Expected<std::vector<DueTask>> active_tasks(Database& db);
// Moves the task's next time from `from` to `to`; false when it no longer was `from` (another
// instance moved it first, or the task was paused or deleted).
kelt::Expected<bool> move_next_run(Database& db, const std::string& task_id, std::optional<std::int64_t> from,
                                   std::optional<std::int64_t> to);

// Who holds a run and until when (ms by the scheduler's clock).
struct RunClaim {
  std::string owner;
  std::int64_t until = 0;
};

struct ClaimAnswer {
  enum class Outcome {
    started,  // the run is ours: `run_id`, and the task's next time has moved on
    busy,     // the task's previous run is still going somewhere: this time is skipped, moved on
    full,     // `max_running` runs are going already: nothing changed, try again soon
    taken,    // another instance took this time first (or the task was paused or deleted)
  } outcome;
  std::string run_id;
};

// Claims the task's due time `start.scheduled_for` in one transaction, so that of several
// instances exactly one starts it. `also_running`: runs of this instance that still go but no
// longer count as running in the database (timed out).
kelt::Expected<ClaimAnswer> claim_run(Database& db, const RunStart& start, std::optional<std::int64_t> next_run,
                                      const RunClaim& claim, int max_running, int also_running);
// Renews the claim on a run; false when it is not running any more (deleted, or ended by
// another instance that took it for abandoned).
kelt::Expected<bool> renew_claim(Database& db, const std::string& run_id, const RunClaim& claim);
// Ends a run that is still "running"; one that already ended (timed out) stays as it is.
kelt::Expected<void> finish_run(Database& db, const std::string& run_id, const RunEnd& end);
// Marks as failed with `reason` the runs still "running" of `owner`; answers how many.
kelt::Expected<std::int64_t> interrupt_owned(Database& db, const std::string& owner, std::int64_t now_ms,
                                             const std::string& reason);
// The same for runs of other owners that are abandoned: the claim lapsed before `now_ms`, or
// `gone` says the owner has ended.
kelt::Expected<std::int64_t> interrupt_abandoned(Database& db, const std::string& owner, std::int64_t now_ms,
                                                 const std::string& reason,
                                                 const std::function<bool(const std::string&)>& gone);
// Keeps only the newest `keep` runs of the task.
kelt::Expected<void> trim_runs(Database& db, const std::string& task_id, int keep);

}  // namespace companion

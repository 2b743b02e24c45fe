#pragma once
// The stored runs of scheduled tasks (table task_runs) and each task's next time.
#include <cstdint>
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
kelt::Expected<void> set_next_run(Database& db, const std::string& task_id, std::optional<std::int64_t> at_ms);
// A new "running" run; its id, or an error when the task has gone meanwhile.
kelt::Expected<std::string> insert_run(Database& db, const RunStart& start);
// Ends a run that is still "running"; one that already ended (timed out) stays as it is.
kelt::Expected<void> finish_run(Database& db, const std::string& run_id, const RunEnd& end);
// Marks every run still "running" as failed with `reason`; answers how many there were.
kelt::Expected<std::int64_t> interrupt_running(Database& db, std::int64_t now_ms, const std::string& reason);
// Keeps only the newest `keep` runs of the task.
kelt::Expected<void> trim_runs(Database& db, const std::string& task_id, int keep);

}  // namespace companion

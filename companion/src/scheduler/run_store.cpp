#include "scheduler/run_store.h"

#include "secrets.h"

namespace companion {

const char* const kOutputCutMarker = "\n\n[… salida recortada a 64 KiB]";

std::pair<std::string, bool> capped_output(std::string text, size_t max_bytes) {
  if (text.size() <= max_bytes) return {std::move(text), false};
  size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  text += kOutputCutMarker;
  return {std::move(text), true};
}

namespace {

template <class Work>
kelt::Expected<void> write(Database& db, Work&& work) {
  KELT_TRY(tx, WriteTransaction::begin(db));
  KELT_CHECK(work(tx->connection()));
  return tx->commit();
}

}  // namespace

kelt::Expected<std::vector<DueTask>> active_tasks(Database& db) {
  KELT_TRY(lease, db.connection());
  KELT_TRY(rows, lease->query("SELECT id, user_id, name, description, cron_expression, agent_type, next_run_at "
                              "FROM tasks WHERE status = 'active' ORDER BY next_run_at, rowid"));
  std::vector<DueTask> tasks;
  for (const auto& row : rows) {
    DueTask task{row.text("id"), row.integer("user_id"), row.text("name"), row.text("description"),
                 row.text("cron_expression"), row.text("agent_type"), std::nullopt};
    if (!row.is_null("next_run_at")) task.next_run_at = row.integer("next_run_at");
    tasks.push_back(std::move(task));
  }
  return tasks;
}

kelt::Expected<void> set_next_run(Database& db, const std::string& task_id, std::optional<std::int64_t> at_ms) {
  return write(db, [&](Connection& c) {
    SqlValue at = nullptr;
    if (at_ms) at = *at_ms;
    return c.run("UPDATE tasks SET next_run_at = ? WHERE id = ? AND status = 'active'", {at, task_id});
  });
}

kelt::Expected<std::string> insert_run(Database& db, const RunStart& start) {
  const std::string id = random_hex(12);
  KELT_CHECK(write(db, [&](Connection& c) {
    return c.run("INSERT INTO task_runs (id, task_id, scheduled_for, started_at, status, catch_up) "
                 "VALUES (?, ?, ?, ?, 'running', ?)",
                 {id, start.task_id, start.scheduled_for, start.started_at, std::int64_t{start.catch_up ? 1 : 0}});
  }));
  return id;
}

kelt::Expected<void> finish_run(Database& db, const std::string& run_id, const RunEnd& end) {
  return write(db, [&](Connection& c) {
    SqlValue tokens = nullptr;
    if (end.tokens_used) tokens = *end.tokens_used;
    return c.run("UPDATE task_runs SET status = ?, output = ?, output_truncated = ?, tokens_used = ?, error = ?, "
                 "finished_at = ? WHERE id = ? AND status = 'running'",
                 {end.status, end.output, std::int64_t{end.output_truncated ? 1 : 0}, tokens, end.error,
                  end.finished_at, run_id});
  });
}

kelt::Expected<std::int64_t> interrupt_running(Database& db, std::int64_t now_ms, const std::string& reason) {
  std::int64_t count = 0;
  KELT_CHECK(write(db, [&](Connection& c) -> kelt::Expected<void> {
    KELT_TRY(changed, c.run("UPDATE task_runs SET status = 'error', error = ?, finished_at = ? WHERE status = 'running'",
                            {reason, now_ms}));
    count = changed;
    return {};
  }));
  return count;
}

kelt::Expected<void> trim_runs(Database& db, const std::string& task_id, int keep) {
  return write(db, [&](Connection& c) {
    return c.run("DELETE FROM task_runs WHERE task_id = ? AND id NOT IN (SELECT id FROM task_runs WHERE task_id = ? "
                 "ORDER BY started_at DESC, rowid DESC LIMIT ?)",
                 {task_id, task_id, std::int64_t{keep}});
  });
}

}  // namespace companion

/*
 * Stores the scheduler's state in the tables tasks and task_runs. A run's row is inserted as
 * 'running' by claim_run, kept alive by renew_claim and ended by finish_run or one of the
 * interrupt functions. Several instances may write at the same time, so the updates name in their
 * WHERE clause the state they expect, and the number of changed rows tells whether it still held.
 * Each change goes through a write transaction and counts only once that has committed.
 */
#include "scheduler/run_store.h"

#include "secrets.h"

namespace companion {

const char* const kOutputCutMarker = "\n\n[… salida recortada a 64 KiB]";

// The marker is added after the cut, so a shortened result can be longer than `max_bytes`.
std::pair<std::string, bool> capped_output(std::string text, size_t max_bytes) {
  if (text.size() <= max_bytes) return {std::move(text), false};
  // text[end] is the first byte to be dropped; it exists because the text is longer than
  // `max_bytes`. While it is a UTF-8 continuation byte (10xxxxxx) the cut would split a character,
  // so it moves back to that character's first byte. With a limit of 5, "abcdé" has 6 bytes and
  // text[5] is the second byte of "é", so end becomes 4 and "abcd" stays.
  size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  text += kOutputCutMarker;
  return {std::move(text), true};
}

namespace {

// Runs `work` inside one write transaction. An error from `work` returns before the commit, and a
// failed commit is the caller's error too, so callers use what `work` captured only after this has
// succeeded.
template <class Work>
kelt::Expected<void> write(Database& db, Work&& work) {
  KELT_TRY(tx, WriteTransaction::begin(db));
  KELT_CHECK(work(tx->connection()));
  return tx->commit();
}

// Compare and set on the task's next time: answers 1 when the row still held `from`, 0 when it did
// not. An empty `from` needs a statement of its own, because in SQL `next_run_at = NULL` is never
// true. An empty `to` stores NULL.
kelt::Expected<std::int64_t> move_next(Connection& c, const std::string& task_id, std::optional<std::int64_t> from,
                                       std::optional<std::int64_t> to) {
  SqlValue next = nullptr;
  if (to) next = *to;
  if (!from) return c.run("UPDATE tasks SET next_run_at = ? WHERE id = ? AND status = 'active' AND next_run_at IS NULL",
                          {next, task_id});
  return c.run("UPDATE tasks SET next_run_at = ? WHERE id = ? AND status = 'active' AND next_run_at = ?",
               {next, task_id, *from});
}

}  // namespace

kelt::Expected<std::vector<DueTask>> active_tasks(Database& db) {
  KELT_TRY(lease, db.connection());
  // The longest overdue tasks come first, so they get the free slots first; rowid settles ties.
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

kelt::Expected<bool> move_next_run(Database& db, const std::string& task_id, std::optional<std::int64_t> from,
                                   std::optional<std::int64_t> to) {
  bool moved = false;
  KELT_CHECK(write(db, [&](Connection& c) -> kelt::Expected<void> {
    KELT_TRY(changed, move_next(c, task_id, from, to));
    moved = changed > 0;
    return {};
  }));
  return moved;
}

// The order of the checks matters: a full house returns before anything is changed, and the next
// time is moved before a run is inserted, so that a time which is already gone never gets a row.
kelt::Expected<ClaimAnswer> claim_run(Database& db, const RunStart& start, std::optional<std::int64_t> next_run,
                                      const RunClaim& claim, int max_running, int also_running) {
  using Outcome = ClaimAnswer::Outcome;
  KELT_TRY(tx, WriteTransaction::begin(db));
  Connection& c = tx->connection();
  // Only claims that are still valid at `started_at` count, so a run whose instance died stops
  // taking up a slot once its claim lapses.
  KELT_TRY(going, c.query("SELECT count(*) AS total, coalesce(sum(CASE WHEN task_id = ? THEN 1 ELSE 0 END), 0) AS mine "
                          "FROM task_runs WHERE status = 'running' AND claimed_until > ?",
                          {start.task_id, start.started_at}));
  const auto total = going.front().integer("total") + also_running;
  // A task that is itself still running skips this check, since it needs no slot: its time is only
  // moved on below. With max_running 2, one running row and also_running 1 make 2, so another task
  // gets `full`.
  if (going.front().integer("mine") == 0 && total >= max_running) return ClaimAnswer{Outcome::full, ""};
  // This is where instances compete: the first one moves the time away from `scheduled_for`, and
  // the next finds 0 rows to change.
  KELT_TRY(moved, move_next(c, start.task_id, start.scheduled_for, next_run));
  if (moved == 0) return ClaimAnswer{Outcome::taken, ""};
  if (going.front().integer("mine") > 0) {
    // The commit keeps the moved time although no run starts; without it the same time would be
    // due again on the next pass.
    KELT_CHECK(tx->commit());
    return ClaimAnswer{Outcome::busy, ""};
  }
  const std::string id = random_hex(12);
  KELT_CHECK(c.run("INSERT INTO task_runs (id, task_id, scheduled_for, started_at, status, catch_up, owner, claimed_until) "
                   "VALUES (?, ?, ?, ?, 'running', ?, ?, ?)",
                   {id, start.task_id, start.scheduled_for, start.started_at, std::int64_t{start.catch_up ? 1 : 0},
                    claim.owner, claim.until}));
  KELT_CHECK(tx->commit());
  return ClaimAnswer{Outcome::started, id};
}

kelt::Expected<bool> renew_claim(Database& db, const std::string& run_id, const RunClaim& claim) {
  bool held = false;
  KELT_CHECK(write(db, [&](Connection& c) -> kelt::Expected<void> {
    // The owner and the status are both checked, so a run that was ended elsewhere is not revived
    // by a late renewal.
    KELT_TRY(changed, c.run("UPDATE task_runs SET claimed_until = ? WHERE id = ? AND owner = ? AND status = 'running'",
                            {claim.until, run_id, claim.owner}));
    held = changed > 0;
    return {};
  }));
  return held;
}

kelt::Expected<void> finish_run(Database& db, const std::string& run_id, const RunEnd& end) {
  return write(db, [&](Connection& c) {
    // NULL keeps "no figures" apart from a count of zero.
    SqlValue tokens = nullptr;
    if (end.tokens_used) tokens = *end.tokens_used;
    return c.run("UPDATE task_runs SET status = ?, output = ?, output_truncated = ?, tokens_used = ?, error = ?, "
                 "finished_at = ? WHERE id = ? AND status = 'running'",
                 {end.status, end.output, std::int64_t{end.output_truncated ? 1 : 0}, tokens, end.error,
                  end.finished_at, run_id});
  });
}

// Looks at the owner only, not at the claim's expiry, so it is meant for when none of this owner's
// runs are still being carried out.
kelt::Expected<std::int64_t> interrupt_owned(Database& db, const std::string& owner, std::int64_t now_ms,
                                             const std::string& reason) {
  std::int64_t count = 0;
  KELT_CHECK(write(db, [&](Connection& c) -> kelt::Expected<void> {
    KELT_TRY(changed, c.run("UPDATE task_runs SET status = 'error', error = ?, finished_at = ? "
                            "WHERE status = 'running' AND owner = ?",
                            {reason, now_ms, owner}));
    count = changed;
    return {};
  }));
  return count;
}

// Works in two steps: it collects candidates while reading, then ends each in a transaction of its
// own. An error on the way returns at once, and the runs ended before it stay ended.
kelt::Expected<std::int64_t> interrupt_abandoned(Database& db, const std::string& owner, std::int64_t now_ms,
                                                 const std::string& reason,
                                                 const std::function<bool(const std::string&)>& gone) {
  std::vector<std::pair<std::string, std::string>> candidates;  // run id, owner
  {
    // The inner block gives the connection back before the write transactions begin. `gone` is
    // asked only about claims that have not lapsed yet.
    KELT_TRY(lease, db.connection());
    KELT_TRY(rows, lease->query("SELECT id, owner, claimed_until FROM task_runs WHERE status = 'running' AND owner != ?",
                                {owner}));
    for (const auto& row : rows)
      if (row.integer("claimed_until") <= now_ms || gone(row.text("owner")))
        candidates.emplace_back(row.text("id"), row.text("owner"));
  }
  std::int64_t count = 0;
  for (const auto& [run_id, run_owner] : candidates) {
    // Guarded by the owner it had, so a run another instance took over meanwhile stays.
    KELT_CHECK(write(db, [&](Connection& c) -> kelt::Expected<void> {
      KELT_TRY(changed, c.run("UPDATE task_runs SET status = 'error', error = ?, finished_at = ? "
                              "WHERE id = ? AND owner = ? AND status = 'running'",
                              {reason, now_ms, run_id, run_owner}));
      count += changed;
      return {};
    }));
  }
  return count;
}

kelt::Expected<void> trim_runs(Database& db, const std::string& task_id, int keep) {
  return write(db, [&](Connection& c) {
    // Rows of any status count towards `keep`, a running one included; for equal start times the
    // later rowid is the newer.
    return c.run("DELETE FROM task_runs WHERE task_id = ? AND id NOT IN (SELECT id FROM task_runs WHERE task_id = ? "
                 "ORDER BY started_at DESC, rowid DESC LIMIT ?)",
                 {task_id, task_id, std::int64_t{keep}});
  });
}

}  // namespace companion

#include "migrations.h"

#include <array>

#include "storage/postgres_steps.h"

namespace companion {
namespace {

// Append only: a released step never changes, a new need is a new step.
constexpr std::array<const char*, 8> kSteps = {
    // 1: accounts, sessions, one-time codes, chats, memory, scheduled tasks.
    R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL,
  email_key TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  first_name TEXT NOT NULL,
  last_name TEXT NOT NULL,
  pseudonym TEXT NOT NULL,
  role TEXT NOT NULL,
  verified INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE INDEX sessions_by_user ON sessions(user_id);
CREATE TABLE codes (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  purpose TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  new_email TEXT,
  expires_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, purpose)
);
CREATE TABLE chats (
  id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  tags TEXT NOT NULL DEFAULT '[]',
  messages TEXT NOT NULL DEFAULT '[]',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX chats_by_user ON chats(user_id, updated_at);
CREATE TABLE memories (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  key_fact TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX memories_by_user ON memories(user_id);
CREATE TABLE tasks (
  id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  cron_expression TEXT NOT NULL,
  agent_type TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX tasks_by_user ON tasks(user_id, created_at);
)sql",
    // 2: attempts counted per account in the database, so that every instance sharing it
    // agrees; codes are now sealed with the server's code key, so the unkeyed digests stored
    // so far can never match again and would only give their codes away.
    R"sql(
CREATE TABLE attempts (
  key TEXT PRIMARY KEY,
  used INTEGER NOT NULL,
  window_ends INTEGER NOT NULL
);
CREATE INDEX attempts_by_end ON attempts(window_ends);
DELETE FROM codes;
)sql",
    // 3: full-text indexes of memory and chats, kept in step by triggers, and the editor's
    // accepted and rejected suggestions. The chat index keys on the chat's implicit rowid and
    // also keeps its id: searches join on both, since a VACUUM may renumber implicit rowids.
    R"sql(
CREATE VIRTUAL TABLE memories_fts USING fts5(key_fact, tokenize = 'unicode61 remove_diacritics 2');
INSERT INTO memories_fts (rowid, key_fact) SELECT id, key_fact FROM memories;
CREATE TRIGGER memories_fts_insert AFTER INSERT ON memories BEGIN
  INSERT INTO memories_fts (rowid, key_fact) VALUES (new.id, new.key_fact);
END;
CREATE TRIGGER memories_fts_update AFTER UPDATE OF id, key_fact ON memories BEGIN
  DELETE FROM memories_fts WHERE rowid = old.id;
  INSERT INTO memories_fts (rowid, key_fact) VALUES (new.id, new.key_fact);
END;
CREATE TRIGGER memories_fts_delete AFTER DELETE ON memories BEGIN
  DELETE FROM memories_fts WHERE rowid = old.id;
END;

CREATE VIRTUAL TABLE chats_fts USING fts5(chat_id UNINDEXED, title, body,
                                          tokenize = 'unicode61 remove_diacritics 2');
INSERT INTO chats_fts (rowid, chat_id, title, body)
  SELECT rowid, id, title,
         (SELECT group_concat(json_extract(value, '$.text'), char(10))
               FROM json_each(CASE WHEN json_valid(chats.messages) THEN chats.messages ELSE '[]' END)
           WHERE type = 'object')
    FROM chats;
CREATE TRIGGER chats_fts_insert AFTER INSERT ON chats BEGIN
  INSERT INTO chats_fts (rowid, chat_id, title, body)
    VALUES (new.rowid, new.id, new.title,
            (SELECT group_concat(json_extract(value, '$.text'), char(10))
               FROM json_each(CASE WHEN json_valid(new.messages) THEN new.messages ELSE '[]' END)
              WHERE type = 'object'));
END;
CREATE TRIGGER chats_fts_update AFTER UPDATE OF id, title, messages ON chats BEGIN
  DELETE FROM chats_fts WHERE rowid = old.rowid;
  INSERT INTO chats_fts (rowid, chat_id, title, body)
    VALUES (new.rowid, new.id, new.title,
            (SELECT group_concat(json_extract(value, '$.text'), char(10))
               FROM json_each(CASE WHEN json_valid(new.messages) THEN new.messages ELSE '[]' END)
              WHERE type = 'object'));
END;
CREATE TRIGGER chats_fts_delete AFTER DELETE ON chats BEGIN
  DELETE FROM chats_fts WHERE rowid = old.rowid;
END;

CREATE TABLE loop_telemetry (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  action TEXT NOT NULL,
  text TEXT NOT NULL,
  context TEXT NOT NULL,
  model TEXT NOT NULL,
  client_time TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX loop_telemetry_by_user ON loop_telemetry(user_id, id);
)sql",
    // 4: the administrator's settings, provider keys only ever sealed by the settings key,
    // and each account's last login.
    R"sql(
ALTER TABLE users ADD COLUMN last_login_at INTEGER;
CREATE TABLE settings (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE provider_keys (
  slot TEXT PRIMARY KEY,
  sealed TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
)sql",
    // 5: model tokens each account used per provider and day, and requests per day and route.
    R"sql(
CREATE TABLE token_usage (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  provider TEXT NOT NULL,
  day TEXT NOT NULL,
  requests INTEGER NOT NULL DEFAULT 0,
  tokens_in INTEGER NOT NULL DEFAULT 0,
  tokens_out INTEGER NOT NULL DEFAULT 0,
  estimated_requests INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, provider, day)
);
CREATE TABLE request_counts (
  day TEXT NOT NULL,
  endpoint TEXT NOT NULL,
  requests INTEGER NOT NULL DEFAULT 0,
  client_errors INTEGER NOT NULL DEFAULT 0,
  server_errors INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (day, endpoint)
);
)sql",
    // 6: when facts were last taken from a chat for long-term memory.
    R"sql(
ALTER TABLE chats ADD COLUMN facts_taken_at INTEGER;
)sql",
    // 7: when each task fires next (NULL while paused), and the runs of scheduled tasks.
    R"sql(
ALTER TABLE tasks ADD COLUMN next_run_at INTEGER;
CREATE TABLE task_runs (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
  scheduled_for INTEGER NOT NULL,
  started_at INTEGER NOT NULL,
  finished_at INTEGER,
  status TEXT NOT NULL,
  output TEXT NOT NULL DEFAULT '',
  output_truncated INTEGER NOT NULL DEFAULT 0,
  tokens_used INTEGER,
  catch_up INTEGER NOT NULL DEFAULT 0,
  error TEXT NOT NULL DEFAULT ''
);
CREATE INDEX task_runs_by_task ON task_runs(task_id, started_at);
CREATE INDEX task_runs_by_status ON task_runs(status);
)sql",
    // 8: what instances sharing the database must agree on: each throttle's buckets (the time
    // each is full again), and which instance carries out a run, held while it renews the claim.
    R"sql(
CREATE TABLE throttles (
  key TEXT PRIMARY KEY,
  full_at BIGINT NOT NULL
);
ALTER TABLE task_runs ADD COLUMN owner TEXT NOT NULL DEFAULT '';
ALTER TABLE task_runs ADD COLUMN claimed_until BIGINT NOT NULL DEFAULT 0;
)sql",
};

}  // namespace

int latest_schema_version() { return static_cast<int>(kSteps.size()); }

namespace {

kelt::Expected<void> apply_sqlite(Connection& connection) {
  KELT_TRY(rows, connection.query("PRAGMA user_version"));
  const auto current = rows.empty() ? 0 : rows.front().integer("user_version");
  if (current > latest_schema_version()) {
    return kelt::fail("the database was written by a newer kelt-companion (schema " + std::to_string(current) + ")");
  }
  for (auto step = current; step < latest_schema_version(); ++step) {
    const std::string script = std::string("BEGIN IMMEDIATE;\n") + kSteps[step] +
                               "\nPRAGMA user_version = " + std::to_string(step + 1) + ";\nCOMMIT;";
    if (auto applied = connection.exec_script(script); !applied) {
      (void)connection.exec_script("ROLLBACK");
      return kelt::fail("migration " + std::to_string(step + 1) + " failed: " + applied.error());
    }
  }
  return {};
}

// Each step in its own transaction under the writers' lock, the version read again inside
// it: instances starting together apply every step once.
kelt::Expected<void> apply_postgres(Connection& connection) {
  const auto steps = postgres_steps();
  if (steps.size() != kSteps.size()) return kelt::fail("the PostgreSQL schema steps do not match the SQLite ones");
  for (int step = 0;; ++step) {
    KELT_CHECK(connection.begin_write());
    auto applied = [&]() -> kelt::Expected<bool> {
      KELT_CHECK(connection.exec_script("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)"));
      KELT_TRY(rows, connection.query("SELECT version FROM schema_version"));
      if (rows.empty()) KELT_CHECK(connection.run("INSERT INTO schema_version (version) VALUES (0)"));
      const auto current = rows.empty() ? 0 : rows.front().integer("version");
      if (current > latest_schema_version()) {
        return kelt::fail("the database was written by a newer kelt-companion (schema " + std::to_string(current) + ")");
      }
      if (current == latest_schema_version()) return false;
      if (auto done = connection.exec_script(steps[current]); !done) {
        return kelt::fail("migration " + std::to_string(current + 1) + " failed: " + done.error());
      }
      KELT_CHECK(connection.run("UPDATE schema_version SET version = ?", {current + 1}));
      return true;
    }();
    if (!applied) {
      (void)connection.exec_script("ROLLBACK");
      return kelt::fail(applied.error());
    }
    KELT_CHECK(connection.exec_script("COMMIT"));
    if (!*applied) return {};
  }
}

}  // namespace

kelt::Expected<void> apply_migrations(Connection& connection) {
  return connection.dialect() == Dialect::sqlite ? apply_sqlite(connection) : apply_postgres(connection);
}

}  // namespace companion

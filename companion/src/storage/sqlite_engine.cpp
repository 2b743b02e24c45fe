#include "storage/sqlite_engine.h"

namespace companion {

kelt::Expected<std::unique_ptr<SqliteConnection>> SqliteConnection::open(const std::filesystem::path& file,
                                                                        Synchronous synchronous) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return kelt::fail("cannot open database " + file.string() + ": " + message);
  }
  std::unique_ptr<SqliteConnection> connection(new SqliteConnection(db));
  sqlite3_busy_timeout(db, 10000);
  // WAL is a property of the file: set by the first connection, every later one uses it.
  // Readers then run beside the single writer.
  KELT_TRY(mode, connection->query("PRAGMA journal_mode=WAL"));
  if (mode.empty() || mode.front().text("journal_mode") != "wal") return kelt::fail("the database cannot use write-ahead logging");
  // synchronous belongs to the connection, not the file, so every connection sets it. FULL
  // (what the service uses unless told --sync=normal) syncs the write-ahead log at every
  // commit: an acknowledged write survives a power cut as well as a killed process. NORMAL
  // syncs only at checkpoints: a killed process still loses nothing, a power cut may lose the
  // last commits.
  const std::string sync_pragma = synchronous == Synchronous::full ? "FULL" : "NORMAL";
  KELT_CHECK(connection->exec_script("PRAGMA synchronous=" + sync_pragma + "; PRAGMA foreign_keys=ON;"));
  return connection;
}

SqliteConnection::~SqliteConnection() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

std::string SqliteConnection::last_error() const { return sqlite3_errmsg(db_); }

kelt::Expected<sqlite3_stmt*> SqliteConnection::prepared(const std::string& sql,
                                                         std::initializer_list<SqlValue> params) {
  sqlite3_stmt* statement = nullptr;
  if (auto found = statements_.find(sql); found != statements_.end()) {
    statement = found->second;
  } else {
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK) {
      return kelt::fail("SQL error: " + last_error());
    }
    statements_.emplace(sql, statement);
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  int index = 1;
  for (const auto& param : params) {
    int rc = SQLITE_OK;
    if (const auto* number = std::get_if<std::int64_t>(&param)) {
      rc = sqlite3_bind_int64(statement, index, *number);
    } else if (const auto* text = std::get_if<std::string>(&param)) {
      rc = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else {
      rc = sqlite3_bind_null(statement, index);
    }
    if (rc != SQLITE_OK) return kelt::fail("SQL bind error: " + last_error());
    ++index;
  }
  return statement;
}

kelt::Expected<std::vector<Row>> SqliteConnection::query(const std::string& sql,
                                                         std::initializer_list<SqlValue> params) {
  KELT_TRY(statement, prepared(sql, params));
  std::vector<Row> rows;
  std::shared_ptr<const std::vector<std::string>> names;
  while (true) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      std::string message = last_error();
      sqlite3_reset(statement);
      return kelt::fail("SQL error: " + message);
    }
    const int count = sqlite3_column_count(statement);
    if (!names) {
      std::vector<std::string> read;
      for (int c = 0; c < count; ++c) {
        const char* name = sqlite3_column_name(statement, c);
        read.emplace_back(name ? name : "");
      }
      names = std::make_shared<const std::vector<std::string>>(std::move(read));
    }
    Row row;
    row.names = names;
    row.columns.reserve(count);
    for (int c = 0; c < count; ++c) {
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_NULL:
          row.columns.emplace_back(nullptr);
          break;
        case SQLITE_INTEGER:
          row.columns.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, c)));
          break;
        default: {
          const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          row.columns.emplace_back(std::string(bytes ? bytes : "", sqlite3_column_bytes(statement, c)));
        }
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_reset(statement);
  return rows;
}

kelt::Expected<std::int64_t> SqliteConnection::run(const std::string& sql, std::initializer_list<SqlValue> params) {
  KELT_TRY(rows, query(sql, params));
  return static_cast<std::int64_t>(sqlite3_changes(db_));
}

kelt::Expected<void> SqliteConnection::exec_script(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : last_error();
    sqlite3_free(message);
    return kelt::fail("SQL error: " + text);
  }
  return {};
}

kelt::Expected<std::unique_ptr<Connection>> SqliteEngine::connect() {
  KELT_TRY(connection, SqliteConnection::open(file_, synchronous_));
  return std::unique_ptr<Connection>(std::move(connection));
}

kelt::Expected<void> SqliteConnection::begin_write() {
  // IMMEDIATE takes the file's write lock now, so a read inside the transaction never has
  // to be upgraded to a write that could fail as busy.
  return exec_script("BEGIN IMMEDIATE");
}

}  // namespace companion

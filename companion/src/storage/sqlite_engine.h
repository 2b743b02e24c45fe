/*
 * Gives the program its SQLite implementation of the Connection and Engine interfaces. The engine
 * holds just a file path and a synchronous setting, while a connection holds a raw database handle
 * and the statements prepared on it. Connections come out of the static open(), since the
 * constructor is private, and failures travel as kelt::Expected values instead of exceptions.
 */
#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <unordered_map>

#include "database.h"

namespace companion {

// One SQLite connection with its prepared statements kept for reuse.
class SqliteConnection final : public Connection {
 public:
  static kelt::Expected<std::unique_ptr<SqliteConnection>> open(const std::filesystem::path& file, Synchronous synchronous);
  ~SqliteConnection() override;
  // Copying is ruled out because the members are raw pointers: two copies would hold the same
  // handle and statements.
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  Dialect dialect() const override { return Dialect::sqlite; }
  kelt::Expected<std::vector<Row>> query(const std::string& sql, std::initializer_list<SqlValue> params = {}) override;
  kelt::Expected<std::int64_t> run(const std::string& sql, std::initializer_list<SqlValue> params = {}) override;
  kelt::Expected<void> exec_script(const std::string& sql) override;
  kelt::Expected<void> begin_write() override;

 private:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  kelt::Expected<sqlite3_stmt*> prepared(const std::string& sql, std::initializer_list<SqlValue> params);
  std::string last_error() const;

  sqlite3* db_;
  // SQLite does not fully close a connection that still has unfinalized statements, so these have
  // to be finalized before db_ is closed.
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// The embedded default: one database file in WAL mode, readers beside a single writer.
class SqliteEngine final : public Engine {
 public:
  SqliteEngine(std::filesystem::path file, Synchronous synchronous) : file_(std::move(file)), synchronous_(synchronous) {}
  kelt::Expected<std::unique_ptr<Connection>> connect() override;
  std::string describe() const override { return file_.string(); }

 private:
  std::filesystem::path file_;
  Synchronous synchronous_;
};

}  // namespace companion

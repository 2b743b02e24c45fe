#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "common/result.h"
#include "options.h"

namespace companion {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

struct Row {
  std::vector<SqlValue> columns;
  // The result's column names, shared by all its rows.
  std::shared_ptr<const std::vector<std::string>> names;
  // Column as text; NULL reads as "".
  const std::string& text(size_t i) const;
  std::int64_t integer(size_t i) const;
  bool is_null(size_t i) const { return std::holds_alternative<std::nullptr_t>(columns.at(i)); }
  // The same by column name (or alias), so that reading does not depend on the SELECT's
  // order; a name the query does not have is a programming error (std::out_of_range).
  const std::string& text(std::string_view name) const { return text(index_of(name)); }
  std::int64_t integer(std::string_view name) const { return integer(index_of(name)); }
  bool is_null(std::string_view name) const { return is_null(index_of(name)); }

 private:
  size_t index_of(std::string_view name) const;
};

// One SQLite connection with its prepared statements kept for reuse. Every value reaches
// SQL through a bound parameter; statement text is always a constant of ours.
class Connection {
 public:
  static kelt::Expected<std::unique_ptr<Connection>> open(const std::filesystem::path& file, Synchronous synchronous);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  kelt::Expected<std::vector<Row>> query(const std::string& sql, std::initializer_list<SqlValue> params = {});
  // Runs a statement that returns no rows; answers the number of rows it changed.
  kelt::Expected<std::int64_t> run(const std::string& sql, std::initializer_list<SqlValue> params = {});
  // Runs a script of statements without parameters (migrations, pragmas).
  kelt::Expected<void> exec_script(const std::string& sql);
  std::int64_t last_insert_rowid() const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  kelt::Expected<sqlite3_stmt*> prepared(const std::string& sql, std::initializer_list<SqlValue> params);
  std::string last_error() const;

  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

class Database;

// A connection borrowed from the pool; it goes back when the lease ends.
class Lease {
 public:
  Lease(Database& owner, std::unique_ptr<Connection> connection)
      : owner_(&owner), connection_(std::move(connection)) {}
  Lease(Lease&&) = default;
  ~Lease();
  Connection* operator->() { return connection_.get(); }
  Connection& operator*() { return *connection_; }

 private:
  Database* owner_;
  std::unique_ptr<Connection> connection_;
};

// Writes go one at a time through this: it holds the service's write lock and an
// IMMEDIATE transaction, rolled back unless commit() succeeds. Queueing writers on a mutex
// keeps them out of SQLite's sleeping busy handler.
class WriteTransaction {
 public:
  static kelt::Expected<std::unique_ptr<WriteTransaction>> begin(Database& db);
  ~WriteTransaction();
  Connection& connection() { return *lease_; }
  Connection* operator->() { return &*lease_; }
  kelt::Expected<void> commit();

 private:
  WriteTransaction(std::unique_lock<std::mutex> lock, Lease lease)
      : lock_(std::move(lock)), lease_(std::move(lease)) {}
  std::unique_lock<std::mutex> lock_;
  Lease lease_;
  bool open_ = true;
};

// The service's database: a pool of connections to one file in WAL mode, migrated on open.
class Database {
 public:
  static kelt::Expected<std::unique_ptr<Database>> open(const std::filesystem::path& file,
                                                        Synchronous synchronous = Synchronous::full);
  kelt::Expected<Lease> connection();

 private:
  friend class Lease;
  friend class WriteTransaction;
  Database(std::filesystem::path file, Synchronous synchronous) : file_(std::move(file)), synchronous_(synchronous) {}
  void give_back(std::unique_ptr<Connection> connection);

  std::filesystem::path file_;
  Synchronous synchronous_;
  std::mutex pool_mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::mutex write_mutex_;
};

}  // namespace companion

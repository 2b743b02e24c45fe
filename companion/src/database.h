#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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

// The SQL a connection speaks. Statements are written once for both where they can be;
// the few that cannot (full-text search, schema steps) pick their text by dialect.
enum class Dialect { sqlite, postgresql };

// One connection to the service's database. Every value reaches SQL through a bound `?`
// parameter (`?N` to reuse one); statement text is always a constant of ours.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  virtual kelt::Expected<std::vector<Row>> query(const std::string& sql, std::initializer_list<SqlValue> params = {}) = 0;
  // Runs a statement that returns no rows; answers the number of rows it changed.
  virtual kelt::Expected<std::int64_t> run(const std::string& sql, std::initializer_list<SqlValue> params = {}) = 0;
  // Runs a script of statements without parameters (migrations, settings).
  virtual kelt::Expected<void> exec_script(const std::string& sql) = 0;
  // Starts a transaction that no other writer (of this process or another sharing the
  // database) runs beside until it ends.
  virtual kelt::Expected<void> begin_write() = 0;
  // False once the connection is lost: the pool then drops it instead of lending it again.
  virtual bool healthy() const { return true; }
  // The text for this connection's dialect.
  const char* pick(const char* sqlite, const char* postgresql) const {
    return dialect() == Dialect::sqlite ? sqlite : postgresql;
  }
};

// Where the database lives: how a connection to it is made.
class Engine {
 public:
  virtual ~Engine() = default;
  virtual kelt::Expected<std::unique_ptr<Connection>> connect() = 0;
  // Where the data lives, for the log: never a password.
  virtual std::string describe() const = 0;
};

// Errors that mean the database cannot be reached right now (not a fault in the request)
// start with this; handlers answer them with 503.
inline constexpr std::string_view kDatabaseUnavailable = "database unavailable: ";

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

// Writes go one at a time through this: it holds the service's write lock and the engine's
// exclusive write transaction, rolled back unless commit() succeeds. Queueing writers on a
// mutex keeps them out of the engine's own waiting.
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

// The service's database: a pool of connections to one engine, migrated on open.
class Database {
 public:
  // The embedded default: one SQLite file in WAL mode.
  static kelt::Expected<std::unique_ptr<Database>> open(const std::filesystem::path& file,
                                                        Synchronous synchronous = Synchronous::full);
  static kelt::Expected<std::unique_ptr<Database>> open(std::unique_ptr<Engine> engine);
  kelt::Expected<Lease> connection();
  std::string describe() const { return engine_->describe(); }

 private:
  friend class Lease;
  friend class WriteTransaction;
  explicit Database(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
  void give_back(std::unique_ptr<Connection> connection);

  std::unique_ptr<Engine> engine_;
  std::mutex pool_mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::mutex write_mutex_;
};

}  // namespace companion

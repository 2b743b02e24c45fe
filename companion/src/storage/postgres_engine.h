#pragma once
#include <libpq-fe.h>

#include <string>
#include <unordered_map>

#include "database.h"

namespace companion {

// `?` and `?N` placeholders rewritten to PostgreSQL's `$N`, leaving string literals, quoted
// names and comments alone. A bare `?` takes the number after the highest seen so far.
std::string numbered_placeholders(std::string_view sql);

// The connection string with any password replaced, for logs and messages.
std::string redact_connection_string(std::string_view url);

// One libpq connection with its prepared statements kept for reuse.
class PostgresConnection final : public Connection {
 public:
  static kelt::Expected<std::unique_ptr<PostgresConnection>> open(const std::string& url);
  ~PostgresConnection() override;
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  Dialect dialect() const override { return Dialect::postgresql; }
  bool healthy() const override;
  kelt::Expected<std::vector<Row>> query(const std::string& sql, std::initializer_list<SqlValue> params = {}) override;
  kelt::Expected<std::int64_t> run(const std::string& sql, std::initializer_list<SqlValue> params = {}) override;
  kelt::Expected<void> exec_script(const std::string& sql) override;
  kelt::Expected<void> begin_write() override;

 private:
  explicit PostgresConnection(PGconn* db) : db_(db) {}
  kelt::Expected<PGresult*> execute(const std::string& sql, std::initializer_list<SqlValue> params);
  std::string failure(PGresult* result) const;

  PGconn* db_;
  std::unordered_map<std::string, std::string> statements_;  // SQL and parameter types -> statement name
};

// A PostgreSQL server shared by any number of instances of the service.
class PostgresEngine final : public Engine {
 public:
  explicit PostgresEngine(std::string url) : url_(std::move(url)) {}
  kelt::Expected<std::unique_ptr<Connection>> connect() override;
  std::string describe() const override { return redact_connection_string(url_); }

 private:
  std::string url_;
};

}  // namespace companion

#include "storage/postgres_engine.h"

#include <charconv>
#include <vector>

namespace companion {
namespace {

// Type numbers from PostgreSQL's catalog (pg_type.h is a server header).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kNumeric = 1700;

// Every writer takes this transaction-scoped lock first, so writes run one at a time across
// all instances sharing the database, as they do on one SQLite file.
constexpr const char* kBeginWrite = "BEGIN; SELECT pg_advisory_xact_lock(7317001)";

void quiet(void*, const PGresult*) {}

struct ResultGuard {
  PGresult* result;
  ~ResultGuard() { PQclear(result); }
};

bool whole_number(const char* text, std::int64_t& value) {
  const char* end = text + std::char_traits<char>::length(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  return error == std::errc() && stop == end;
}

}  // namespace

std::string numbered_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  int highest = 0;
  for (size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {  // a literal or quoted name: doubled quotes stay inside
      size_t end = i + 1;
      while (end < sql.size() && !(sql[end] == c && (end + 1 >= sql.size() || sql[end + 1] != c))) {
        end += sql[end] == c ? 2 : 1;
      }
      end = std::min(end + 1, sql.size());
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const size_t end = std::min(sql.find('\n', i), sql.size());
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '?') {
      size_t digits = i + 1;
      while (digits < sql.size() && sql[digits] >= '0' && sql[digits] <= '9') ++digits;
      int number = 0;
      if (digits > i + 1) {
        std::from_chars(sql.data() + i + 1, sql.data() + digits, number);
      } else {
        number = highest + 1;
      }
      highest = std::max(highest, number);
      out += '$' + std::to_string(number);
      i = digits;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string redact_connection_string(std::string_view url) {
  std::string text(url);
  // postgresql://user:password@host/...
  if (const auto scheme = text.find("://"); scheme != std::string::npos) {
    const auto at = text.find('@', scheme + 3);
    const auto slash = text.find('/', scheme + 3);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const auto colon = text.find(':', scheme + 3);
      if (colon != std::string::npos && colon < at) text.replace(colon + 1, at - colon - 1, "***");
    }
  }
  // ...?password=secret&... and key=value strings: password=secret
  for (size_t at = text.find("password="); at != std::string::npos; at = text.find("password=", at + 1)) {
    const size_t start = at + 9;
    const size_t end = std::min(text.find_first_of("& ", start), text.size());
    text.replace(start, end - start, "***");
  }
  return text;
}

kelt::Expected<std::unique_ptr<PostgresConnection>> PostgresConnection::open(const std::string& url) {
  // A server that never answers fails the start instead of hanging it; the string's own
  // connect_timeout, coming later, wins.
  const char* keys[] = {"connect_timeout", "dbname", nullptr};
  const char* values[] = {"10", url.c_str(), nullptr};
  PGconn* db = PQconnectdbParams(keys, values, 1);
  if (db == nullptr) return kelt::fail(std::string(kDatabaseUnavailable) + "out of memory");
  std::unique_ptr<PostgresConnection> connection(new PostgresConnection(db));
  if (PQstatus(db) != CONNECTION_OK) {
    std::string message = PQerrorMessage(db);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return kelt::fail(std::string(kDatabaseUnavailable) + "cannot connect to " + redact_connection_string(url) +
                      ": " + message);
  }
  PQsetNoticeReceiver(db, quiet, nullptr);
  KELT_CHECK(connection->exec_script("SET client_min_messages = warning; SET TIME ZONE 'UTC'; SET lock_timeout = '10s'"));
  return connection;
}

PostgresConnection::~PostgresConnection() { PQfinish(db_); }

bool PostgresConnection::healthy() const {
  return PQstatus(db_) == CONNECTION_OK && PQtransactionStatus(db_) == PQTRANS_IDLE;
}

std::string PostgresConnection::failure(PGresult* result) const {
  if (PQstatus(db_) != CONNECTION_OK) {
    std::string message = PQerrorMessage(db_);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return std::string(kDatabaseUnavailable) + message;
  }
  std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(db_);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  // 57P01..57P03: the server is shutting down or not yet accepting connections.
  if (state && std::string_view(state).starts_with("57P")) return std::string(kDatabaseUnavailable) + message;
  return "SQL error: " + message;
}

kelt::Expected<PGresult*> PostgresConnection::execute(const std::string& sql, std::initializer_list<SqlValue> params) {
  std::vector<Oid> types;
  std::vector<std::string> texts;
  std::vector<const char*> values;
  types.reserve(params.size());
  texts.reserve(params.size());
  std::string key = sql;
  key += '\0';
  for (const auto& param : params) {
    if (const auto* number = std::get_if<std::int64_t>(&param)) {
      types.push_back(kInt8);
      texts.push_back(std::to_string(*number));
      key += 'i';
    } else if (const auto* text = std::get_if<std::string>(&param)) {
      types.push_back(0);  // the server infers it from where it is used
      texts.push_back(*text);
      key += 't';
    } else {
      types.push_back(0);
      texts.emplace_back();
      key += 'n';
    }
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    values.push_back(std::holds_alternative<std::nullptr_t>(*(params.begin() + i)) ? nullptr : texts[i].c_str());
  }
  auto found = statements_.find(key);
  if (found == statements_.end()) {
    const std::string name = "s" + std::to_string(statements_.size() + 1);
    ResultGuard prepared{PQprepare(db_, name.c_str(), numbered_placeholders(sql).c_str(), static_cast<int>(types.size()),
                                   types.data())};
    if (PQresultStatus(prepared.result) != PGRES_COMMAND_OK) return kelt::fail(failure(prepared.result));
    found = statements_.emplace(std::move(key), name).first;
  }
  PGresult* result = PQexecPrepared(db_, found->second.c_str(), static_cast<int>(values.size()), values.data(),
                                    nullptr, nullptr, 0);
  const auto status = PQresultStatus(result);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    std::string message = failure(result);
    PQclear(result);
    return kelt::fail(message);
  }
  return result;
}

kelt::Expected<std::vector<Row>> PostgresConnection::query(const std::string& sql,
                                                           std::initializer_list<SqlValue> params) {
  KELT_TRY(result, execute(sql, params));
  ResultGuard guard{result};
  const int count = PQnfields(result);
  std::vector<std::string> read;
  std::vector<Oid> types;
  for (int c = 0; c < count; ++c) {
    read.emplace_back(PQfname(result, c));
    types.push_back(PQftype(result, c));
  }
  auto names = std::make_shared<const std::vector<std::string>>(std::move(read));
  std::vector<Row> rows;
  const int tuples = PQntuples(result);
  rows.reserve(tuples);
  for (int r = 0; r < tuples; ++r) {
    Row row;
    row.names = names;
    row.columns.reserve(count);
    for (int c = 0; c < count; ++c) {
      if (PQgetisnull(result, r, c)) {
        row.columns.emplace_back(nullptr);
        continue;
      }
      const char* value = PQgetvalue(result, r, c);
      std::int64_t number = 0;
      const Oid type = types[c];
      if (type == kBool) {
        row.columns.emplace_back(std::int64_t{value[0] == 't' ? 1 : 0});
      } else if ((type == kInt8 || type == kInt4 || type == kInt2 || type == kNumeric) && whole_number(value, number)) {
        // SUM() of integers comes back as numeric; SQLite gives an integer there.
        row.columns.emplace_back(number);
      } else {
        row.columns.emplace_back(std::string(value, PQgetlength(result, r, c)));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

kelt::Expected<std::int64_t> PostgresConnection::run(const std::string& sql, std::initializer_list<SqlValue> params) {
  KELT_TRY(result, execute(sql, params));
  ResultGuard guard{result};
  std::int64_t changed = 0;
  (void)whole_number(PQcmdTuples(result), changed);
  return changed;
}

kelt::Expected<void> PostgresConnection::exec_script(const std::string& sql) {
  ResultGuard result{PQexec(db_, sql.c_str())};
  const auto status = PQresultStatus(result.result);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) return kelt::fail(failure(result.result));
  return {};
}

kelt::Expected<void> PostgresConnection::begin_write() { return exec_script(kBeginWrite); }

kelt::Expected<std::unique_ptr<Connection>> PostgresEngine::connect() {
  KELT_TRY(connection, PostgresConnection::open(url_));
  return std::unique_ptr<Connection>(std::move(connection));
}

}  // namespace companion

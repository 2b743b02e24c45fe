/*
 * Decides which database a test and its service use, and creates it when that is PostgreSQL. The
 * choice rests on test_postgres_url, which reads the environment anew at each call. The database
 * name is derived from the data folder, so a service started with database_arguments and a test
 * calling open_test_database on the same folder meet in the same data.
 */
#include "test_database.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "storage/postgres_engine.h"

namespace companion::testing {

// An empty variable counts as unset, and the direct URL wins. A state folder without a usable url
// file throws, so the suite cannot slip back to SQLite unnoticed.
std::optional<std::string> test_postgres_url() {
  if (const char* url = std::getenv("KELT_TEST_DATABASE_URL"); url && *url) return std::string(url);
  if (const char* state = std::getenv("KELT_TEST_POSTGRES_STATE"); state && *state) {
    std::ifstream file(std::filesystem::path(state) / "url");
    std::string url;
    if (!std::getline(file, url) || url.empty()) {
      throw std::runtime_error(std::string("no test server: ") + state + "/url is missing");
    }
    return url;
  }
  return std::nullopt;
}

// Keeps any query: /old?x=1 becomes /name?x=1, and a URL with no path gains one before its ?x=1.
std::string with_database_name(const std::string& url, const std::string& name) {
  const size_t authority = url.find("://") + 3;
  const size_t end_of_authority = std::min(url.find_first_of("/?", authority), url.size());
  if (end_of_authority == url.size() || url[end_of_authority] == '?') {
    return url.substr(0, end_of_authority) + "/" + name + url.substr(end_of_authority);
  }
  const size_t end_of_name = std::min(url.find('?', end_of_authority), url.size());
  return url.substr(0, end_of_authority + 1) + name + url.substr(end_of_name);
}

std::string postgres_database_for(const std::filesystem::path& data_dir) {
  const auto server = test_postgres_url();
  if (!server) throw std::logic_error("the suite does not run on PostgreSQL");
  // The path is normalised first, so a/./b and a/b share a database. Prefix and 16 hex digits make
  // 26 characters, all valid in an unquoted SQL name.
  char name[32];
  std::snprintf(name, sizeof name, "kelt_test_%016zx", std::hash<std::string>{}(data_dir.lexically_normal().string()));
  PGconn* admin = PQconnectdb(server->c_str());
  if (PQstatus(admin) != CONNECTION_OK) {
    const std::string message = PQerrorMessage(admin);
    PQfinish(admin);
    throw std::runtime_error("cannot reach the test server: " + message);
  }
  PGresult* created = PQexec(admin, (std::string("CREATE DATABASE ") + name).c_str());
  const char* state = PQresultErrorField(created, PG_DIAG_SQLSTATE);
  // 42P04 means the database exists; 23505 can come from two creations racing. `state` points into
  // the result, so it is read before PQclear.
  const bool ok = PQresultStatus(created) == PGRES_COMMAND_OK || (state && (std::string(state) == "42P04" || std::string(state) == "23505"));  // made already
  const std::string message = PQresultErrorMessage(created);
  PQclear(created);
  PQfinish(admin);
  if (!ok) throw std::runtime_error("cannot create the test database: " + message);
  return with_database_name(*server, name);
}

std::vector<std::string> database_arguments(const std::filesystem::path& data_dir) {
  if (!test_postgres_url()) return {};
  return {"--database", postgres_database_for(data_dir)};
}

kelt::Expected<std::unique_ptr<Database>> open_test_database(const std::filesystem::path& data_dir) {
  if (!test_postgres_url()) return Database::open(data_dir / "companion.db");
  return Database::open(std::make_unique<PostgresEngine>(postgres_database_for(data_dir)));
}

}  // namespace companion::testing

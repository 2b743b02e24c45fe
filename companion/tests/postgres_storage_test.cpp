// The PostgreSQL engine: statement text it rewrites, secrets it keeps out of messages, and a
// server that refuses or goes away while the service runs.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <thread>

#include "migrations.h"
#include "service_harness.h"
#include "storage/postgres_engine.h"
#include "test_database.h"

namespace companion::testing {
namespace {

TEST(PostgresText, PlaceholdersAreNumberedOutsideLiteralsAndComments) {
  const struct {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"SELECT a FROM t WHERE b = ? AND c = ?", "SELECT a FROM t WHERE b = $1 AND c = $2"},
      {"INSERT INTO t VALUES (?1, ?2 + ?3) ON CONFLICT DO UPDATE SET x = ?2 WHERE y < ?4",
       "INSERT INTO t VALUES ($1, $2 + $3) ON CONFLICT DO UPDATE SET x = $2 WHERE y < $4"},
      {"SELECT '?', 'it''s ?', \"odd?name\" FROM t WHERE a = ?", "SELECT '?', 'it''s ?', \"odd?name\" FROM t WHERE a = $1"},
      {"SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2"},
      {"SELECT ?2, ?", "SELECT $2, $3"},
      {"SELECT 'never closed ?", "SELECT 'never closed ?"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_placeholders(c.sql), c.expected) << c.sql;
}

TEST(PostgresText, PasswordsNeverReachMessages) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"postgresql://ana:s3cr3t@db.example.com:5432/kelt", "postgresql://ana:***@db.example.com:5432/kelt"},
      {"postgresql://ana@db.example.com/kelt?password=s3cr3t&sslmode=require",
       "postgresql://ana@db.example.com/kelt?password=***&sslmode=require"},
      {"postgres://ana:p%40ss@[::1]/kelt", "postgres://ana:***@[::1]/kelt"},
      {"postgresql://db.example.com/kelt", "postgresql://db.example.com/kelt"},
      {"postgresql://@/kelt?host=/run/pg", "postgresql://@/kelt?host=/run/pg"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_connection_string(c.url), c.shown) << c.url;
}

TEST(PostgresText, AnUnreachableServerStopsTheStartWithAClearMessage) {
  const struct {
    const char* name;
    const char* url;
    const char* says;
  } cases[] = {
      {"refused", "postgresql://ana:s3cr3t@127.0.0.1:1/kelt", "cannot connect to postgresql://ana:***@127.0.0.1:1/kelt"},
      {"no such socket", "postgresql://ana@/kelt?host=/nonexistent&password=s3cr3t",
       "cannot connect to postgresql://ana@/kelt?host=/nonexistent&password=***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    try {
      Service service(dir.path() / "data", {"--database", c.url});
      ADD_FAILURE() << "the service started";
    } catch (const std::runtime_error& refused) {
      const std::string text = refused.what();
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
      EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    }
  }
  TempDir dir;
  try {
    Service service(dir.path() / "data", {"--database", "mysql://ana@localhost/kelt"});
    ADD_FAILURE() << "the service started";
  } catch (const std::runtime_error& refused) {
    EXPECT_NE(std::string(refused.what()).find("--database must be a connection string starting with postgresql://"),
              std::string::npos)
        << refused.what();
  }
}

// Runs `sql` on the test server's own database, as its administrator.
void administer(const std::string& sql) {
  PGconn* admin = PQconnectdb(test_postgres_url()->c_str());
  ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
  PGresult* result = PQexec(admin, sql.c_str());
  EXPECT_TRUE(PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK)
      << PQresultErrorMessage(result);
  PQclear(result);
  PQfinish(admin);
}

TEST(PostgresStorage, ALostServerIsAnsweredWith503AndTheServiceRecovers) {
  ASSERT_TRUE(test_postgres_url()) << "runs on the PostgreSQL suite only";
  TempDir dir;
  Service service(dir.path() / "data");
  const std::string token = service.sign_up("ana@example.com");
  ASSERT_EQ(service.post("/api/chats", {{"firstMessage", "Hola"}}, token).status, 201);
  const std::string url = postgres_database_for(service.data_dir());
  const size_t slash = url.find('/', url.find("://") + 3);
  const std::string name = url.substr(slash + 1, url.find('?', slash) - slash - 1);
  ASSERT_TRUE(name.starts_with("kelt_test_")) << name;

  // Every open connection is cut and no new one is let in, as when the server goes down.
  administer("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false");
  administer("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'");
  for (int i = 0; i < 20; ++i) {
    const auto answer = service.get("/api/chats", token);
    ASSERT_EQ(answer.status, 503) << answer.text;
    EXPECT_EQ(answer.body["error"], "La base de datos no responde. Inténtalo de nuevo en unos segundos.");
  }

  administer("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true");
  const auto back = service.get("/api/chats", token);
  ASSERT_EQ(back.status, 200) << back.text;
  EXPECT_EQ(back.body.size(), 1u);
  EXPECT_EQ(service.log().find("password="), std::string::npos);
}

TEST(PostgresStorage, AppliesEveryStepOnceWhenInstancesStartTogether) {
  ASSERT_TRUE(test_postgres_url()) << "runs on the PostgreSQL suite only";
  TempDir dir;
  std::vector<std::thread> starting;
  (void)postgres_database_for(dir.path());  // empty, as a new service finds it
  std::vector<std::string> failures(4);
  for (size_t i = 0; i < failures.size(); ++i) {
    starting.emplace_back([&, i] {
      auto db = open_test_database(dir.path());
      if (!db) failures[i] = db.error();
    });
  }
  for (auto& thread : starting) thread.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  const auto version = query_database(dir.path(), "SELECT version FROM schema_version");
  ASSERT_EQ(version.size(), 1u);
  EXPECT_EQ(version[0][0], std::to_string(latest_schema_version()));
}

}  // namespace
}  // namespace companion::testing

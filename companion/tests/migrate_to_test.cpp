// kelt-companion migrate-to: a used database copied into an empty one that a service then
// serves, refused into one that holds data, and no password shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "migrate_to.h"
#include "service_harness.h"
#include "test_database.h"

namespace companion::testing {
namespace {

struct Command {
  int status;
  std::string output;
};

// Runs kelt-companion with these arguments (constants of the test) and both outputs together.
Command companion_command(const std::string& arguments) {
  const std::string line = std::string(KELT_COMPANION_BINARY) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(line.c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  std::string output;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The suite's services run on the test's PostgreSQL server when it has one; the database to
// copy is always a SQLite file, so its service is started with that server out of sight.
class OnSqlite {
 public:
  OnSqlite() {
    for (const char* name : {"KELT_TEST_DATABASE_URL", "KELT_TEST_POSTGRES_STATE"}) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
  }
  ~OnSqlite() {
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(MigrateTo, CopiesEveryTableIntoAnEmptyDatabaseThatThenServes) {
  TempDir dir;
  const auto data = dir.path() / "data";
  std::string chat_id;
  {
    OnSqlite sqlite_only;
    Service service(data);
    const std::string ana = service.sign_up("ana@example.com");
    service.sign_up("luis@example.com");
    chat_id = service.post("/api/chats", {{"firstMessage", "Migrar la base de datos"}}, ana).body["_id"];
    ASSERT_EQ(service.post("/api/memory", {{"keyFact", "Prefiere PostgreSQL"}}, ana).status, 201);
    ASSERT_EQ(service.post("/api/tasks", {{"name", "Copia"}, {"description", "Respaldo diario"}, {"cronExpression", "0 3 * * *"},
                                          {"agentType", "Data-Mind"}}, ana).status, 201);
  }
  const auto copy = dir.path() / "copy";
  std::filesystem::create_directories(copy);
  // Into the test server when the suite runs on one, else into another SQLite file.
  const auto server = test_postgres_url();
  const auto target = server ? postgres_database_for(copy) : "sqlite:" + (copy / "companion.db").string();
  // The address is the test's own; quoted for the shell, as it holds '&' on the test server.
  const std::string command = "migrate-to '" + target + "' --data-dir " + data.string();
  const auto first = companion_command(command);
  ASSERT_EQ(first.status, 0) << first.output;
  for (const char* line : {"users ", "sessions ", "chats ", "memories ", "tasks ", "every count matches"})
    EXPECT_NE(first.output.find(line), std::string::npos) << line << "\n" << first.output;
  EXPECT_EQ(first.output.find("_fts"), std::string::npos) << "search indexes are rebuilt, not copied";
  EXPECT_EQ(first.output.find("DIFFERENT"), std::string::npos) << first.output;

  // A second copy into the same target is refused and changes nothing.
  const auto again = companion_command(command);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.output.find("the target already holds data"), std::string::npos) << again.output;
  EXPECT_EQ(query_database(copy, "SELECT count(*) FROM users")[0][0], "2");

  // The copy serves the same accounts, records and search with the same key files.
  for (const char* key : {"code.key", "settings.key"}) std::filesystem::copy_file(data / key, copy / key);
  Service moved(copy);
  const std::string ana = moved.login("ana@example.com");
  EXPECT_EQ(moved.get("/api/chats/" + chat_id, ana).body["title"], "Migrar la base de datos");
  const auto found = moved.post("/api/rag/search", {{"query", "postgresql"}, {"useMemory", true}, {"useWeb", false}}, ana);
  EXPECT_NE(found.body.value("context", "").find("Prefiere PostgreSQL"), std::string::npos) << found.text;
  EXPECT_EQ(moved.get("/api/tasks", ana).body.size(), 1u);
  // New rows take ids past the copied ones.
  EXPECT_EQ(moved.post("/api/memory", {{"keyFact", "Respalda con pg_dump"}}, ana).status, 201);
  moved.sign_up("eva@example.com");
  EXPECT_EQ(query_database(copy, "SELECT count(*) FROM users")[0][0], "3");
}

TEST(MigrateTo, NeverShowsThePasswordOfTheAddress) {
  TempDir dir;
  {
    OnSqlite sqlite_only;
    Service service(dir.path() / "data");
  }
  const auto answer = companion_command("migrate-to postgresql://kelt:Sup3rSecreta@127.0.0.1:1/kelt --data-dir " +
                                        (dir.path() / "data").string());
  EXPECT_NE(answer.status, 0);
  EXPECT_EQ(answer.output.find("Sup3rSecreta"), std::string::npos) << answer.output;
  EXPECT_NE(answer.output.find("kelt:***@127.0.0.1"), std::string::npos) << answer.output;

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"postgresql://kelt:pw@db.example:5432/kelt", "postgresql://kelt:***@db.example:5432/kelt"},
      {"postgres://kelt@db/kelt", "postgres://kelt@db/kelt"},
      {"postgresql://db/kelt?user=kelt&password=pw&sslmode=require", "postgresql://db/kelt?user=kelt&password=***&sslmode=require"},
      {"host=db user=kelt password=pw dbname=kelt", "host=db user=kelt password=*** dbname=kelt"},
      {"sqlite:/var/lib/kelt/companion.db", "sqlite:/var/lib/kelt/companion.db"},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(without_password(url), shown) << url;
}

TEST(MigrateTo, WithoutADatabaseToCopyNothingIsCreated) {
  TempDir dir;
  const auto target = dir.path() / "target.db";
  const auto answer = companion_command("migrate-to sqlite:" + target.string() + " --data-dir " + (dir.path() / "none").string());
  EXPECT_EQ(answer.status, 1);
  EXPECT_NE(answer.output.find("no database to copy"), std::string::npos) << answer.output;
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace companion::testing

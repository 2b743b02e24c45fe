// Every commit waits for the disk unless the operator asks otherwise: the database's
// connections, the first and the pooled ones, run with the synchronous level chosen.
#include <gtest/gtest.h>

#include "database.h"
#include "options.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

long long synchronous_level(Connection& connection) {
  auto rows = connection.query("PRAGMA synchronous");
  return rows && !rows->empty() ? rows->front().integer(0) : -1;
}

TEST(Durability, CommitsAreSyncedUnlessNormalIsAskedFor) {
  struct Case {
    std::vector<const char*> args;
    std::optional<std::string> variable;
    long long level;  // SQLite's numbering: 1 NORMAL, 2 FULL
  };
  const std::vector<Case> cases = {
      {{}, std::nullopt, 2},
      {{"--sync=normal"}, std::nullopt, 1},
      {{}, "normal", 1},
      {{"--sync", "full"}, "normal", 2},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"kelt-companion"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto options = parse_options(static_cast<int>(argv.size()), argv.data(), [&](const char* name) {
      return std::string(name) == "KELT_COMPANION_SYNC" ? c.variable : std::nullopt;
    });
    ASSERT_TRUE(options) << options.error();
    TempDir dir;
    auto db = Database::open(dir.path() / "companion.db", options->synchronous);
    ASSERT_TRUE(db) << db.error();
    auto first = (*db)->connection();
    auto second = (*db)->connection();  // the pool opens another while the first is out
    ASSERT_TRUE(first && second);
    EXPECT_EQ(synchronous_level(**first), c.level) << c.args.size() << " " << c.variable.value_or("-");
    EXPECT_EQ(synchronous_level(**second), c.level);
  }
}

TEST(Durability, TheFasterSettingIsExplainedAndCheckedAtStart) {
  const std::string usage = usage_text();
  EXPECT_NE(usage.find("--sync"), std::string::npos) << usage;
  EXPECT_NE(usage.find("may lose the last commits on a power loss"), std::string::npos) << usage;
  const char* argv[] = {"kelt-companion", "--sync=sometimes"};
  const auto refused = parse_options(2, argv, [](const char*) { return std::optional<std::string>(); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "--sync must be full or normal, not \"sometimes\"");
}

}  // namespace
}  // namespace companion::testing

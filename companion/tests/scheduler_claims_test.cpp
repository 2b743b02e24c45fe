// Two schedulers on one database file, as two instances of the service would run them, each
// with its own connections and clock: every due time is started once, a run another instance
// holds is respected while its claim lives, and an abandoned one is ended.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>

#include "database.h"
#include "manual_clock.h"
#include "scheduler/run_store.h"
#include "scheduler/scheduler.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

// 2026-03-02 10:00:30 UTC.
constexpr std::int64_t kStart = 1772445630000;
constexpr std::int64_t kMinute = 60'000;
// Milliseconds of 10:00:00 plus `minutes`. kStart lies 30 s past the minute, so at(0) is already
// over when a test starts and at(1), 10:01:00, is the first time ahead.
constexpr std::int64_t at(int minutes) { return kStart - 30'000 + minutes * kMinute; }

// Succeeds at once and counts its calls. Both schedulers share one engine, so the count covers the
// two instances together; it is atomic because runs may arrive from different threads.
class CountingEngine final : public TaskEngine {
 public:
  TaskRunOutcome run(const TaskRunRequest&, const std::function<bool()>&) override {
    ++calls;
    return {.ok = true, .output = "Hecho.", .tokens_used = 1, .error = ""};
  }
  std::atomic<int> calls{0};
};

// Polls about every 5 ms for some 5 s of real time, then tries one last time and returns that
// result. It does not move the manual clocks.
template <class Test>
bool eventually(Test test) {
  for (int i = 0; i < 1000; ++i) {
    if (test()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return test();
}

// The last byte of the buffer is never handed out, so the name stays terminated even if it had to
// be cut.
std::string host_name() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// One instance: its own connections to the shared file, its own clock, its own scheduler.
struct Instance {
  // The scheduler is declared last and so destroyed first, while the database and clock it refers
  // to still exist.
  std::unique_ptr<Database> db;
  ManualClock clock{kStart};
  std::optional<Scheduler> scheduler;
};

class SchedulerClaims : public ::testing::Test {
 protected:
  TempDir dir;
  CountingEngine engine;
  Instance a, b;

  void SetUp() override {
    // Two separate openings of one file: whatever the instances agree on has to pass through the
    // database.
    for (Instance* instance : {&a, &b}) {
      auto opened = Database::open(dir.path() / "companion.db");
      ASSERT_TRUE(opened) << opened.error();
      instance->db = std::move(*opened);
    }
    sql("INSERT INTO users (id, email, email_key, password_hash, first_name, last_name, pseudonym, role, created_at) "
        "VALUES (7, 'ana@example.com', 'ana@example.com', 'x', 'Ana', 'Díaz', 'ana', 'USER', 0)");
    sql("INSERT INTO tasks (id, user_id, name, description, cron_expression, agent_type, status, created_at) "
        "VALUES ('t1', 7, 'Reporte', 'Resume', '* * * * *', 'Data-Mind', 'active', 0)");
  }
  // Ends both schedulers while the shared engine and both databases are still alive.
  void TearDown() override {
    a.scheduler.reset();
    b.scheduler.reset();
  }
  void sql(const std::string& statement, std::initializer_list<SqlValue> params = {}) {
    auto lease = a.db->connection();
    ASSERT_TRUE(lease);
    auto done = (*lease)->run(statement, params);
    ASSERT_TRUE(done) << done.error();
  }
  // Returns an empty list after a failed query, which is also recorded as a test failure.
  std::vector<Row> rows(const std::string& query, std::initializer_list<SqlValue> params = {}) {
    auto lease = a.db->connection();
    auto found = (*lease)->query(query, params);
    EXPECT_TRUE(found) << found.error();
    return found ? *found : std::vector<Row>{};
  }
  void start_both() {
    // Both are started before either clock is settled, so they also meet the same leftover runs at
    // start. UTC keeps the cron times independent of the machine's time zone.
    for (Instance* instance : {&a, &b}) {
      instance->scheduler.emplace(*instance->db, engine, instance->clock,
                                  SchedulerSettings{.run_limit = std::chrono::seconds(120), .zone = CronZone::utc});
      instance->scheduler->start();
    }
    a.clock.settle();
    b.clock.settle();
  }
  void move_to(std::int64_t now) {
    // Both clocks move before either is settled, so the two planners compete for the same due time
    // instead of taking turns.
    a.clock.set(now);
    b.clock.set(now);
    a.clock.settle();
    b.clock.settle();
  }
  size_t ended_runs() { return rows("SELECT id FROM task_runs WHERE status != 'running'").size(); }
};

TEST_F(SchedulerClaims, EachDueTimeStartsOnceAcrossTwoInstances) {
  start_both();
  for (int minute = 1; minute <= 6; ++minute) {
    move_to(at(minute));
    ASSERT_TRUE(eventually([&] { return ended_runs() == static_cast<size_t>(minute); })) << "minute " << minute;
    move_to(at(minute) + 5'000);  // both planners pass again with the time still due for a loser
  }
  // Twelve chances, six minutes for two instances, but six calls: the loser of each claim did not
  // run the task.
  EXPECT_EQ(engine.calls.load(), 6);
  const auto runs = rows("SELECT scheduled_for, status, owner FROM task_runs ORDER BY scheduled_for");
  ASSERT_EQ(runs.size(), 6u);
  std::set<std::string> owners;
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(runs[i].integer("scheduled_for"), at(i + 1));
    EXPECT_EQ(runs[i].text("status"), "success");
    owners.insert(runs[i].text("owner"));
  }
  // Which instance wins a minute is left open; what is required is that each run names its owner.
  EXPECT_FALSE(owners.contains(""));
}

TEST_F(SchedulerClaims, ARunHeldElsewhereIsRespectedUntilItsClaimLapses) {
  // A run another machine's instance holds until 10:02:00.
  sql("INSERT INTO task_runs (id, task_id, scheduled_for, started_at, status, owner, claimed_until) "
      "VALUES ('far', 't1', ?, ?, 'running', 'otra-maquina/4242/abcd', ?)",
      {at(0), at(0), at(2)});
  // Makes the task due at 10:01, while the foreign claim lasts until 10:02.
  sql("UPDATE tasks SET next_run_at = ?", {at(1)});
  start_both();
  EXPECT_EQ(rows("SELECT status FROM task_runs WHERE id = 'far'")[0].text("status"), "running");
  move_to(at(1));
  EXPECT_EQ(engine.calls.load(), 0) << "the task's run still goes elsewhere: this time is skipped";
  // The skipped time is not queued: the task has moved on to its next minute, 10:02.
  EXPECT_EQ(rows("SELECT next_run_at FROM tasks")[0].integer("next_run_at"), at(2));

  move_to(at(2) + 10'000);  // the claim lapsed: the run is ended, and the task fires again
  // Two ended runs: 'far', closed as interrupted, and the new one. The engine saw just the new
  // one.
  ASSERT_TRUE(eventually([&] { return ended_runs() == 2; }));
  const auto far = rows("SELECT status, error, finished_at FROM task_runs WHERE id = 'far'")[0];
  EXPECT_EQ(far.text("status"), "error");
  EXPECT_EQ(far.text("error"), kInterruptedRun);
  EXPECT_EQ(engine.calls.load(), 1);
}

TEST_F(SchedulerClaims, ARunOfAProcessOfThisMachineThatIsGoneEndsAtStart) {
  // The child exits at once and is reaped, which leaves a process number of this machine with no
  // process behind it. _exit keeps the child from running the test program's exit handlers.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string gone = host_name() + "/" + std::to_string(child) + "/abcd";
  // The parent of the test process is alive and is not the test itself, so its run must be left
  // alone.
  const std::string alive = host_name() + "/" + std::to_string(::getppid()) + "/abcd";
  // Both claims last until 10:30. With time ruled out, the owner's process is the difference that
  // ends 'gone' and spares 'alive'.
  sql("INSERT INTO task_runs (id, task_id, scheduled_for, started_at, status, owner, claimed_until) "
      "VALUES ('gone', 't1', 0, 0, 'running', ?, ?), ('alive', 't1', 0, 0, 'running', ?, ?)",
      {gone, at(30), alive, at(30)});
  start_both();
  EXPECT_EQ(rows("SELECT status FROM task_runs WHERE id = 'gone'")[0].text("status"), "error");
  EXPECT_EQ(rows("SELECT status FROM task_runs WHERE id = 'alive'")[0].text("status"), "running");
}

}  // namespace
}  // namespace companion::testing

// The scheduler in-process on a real database, with a clock the tests move and an engine
// double at the scheduler's interface (the real engine runs end to end in task_runs_test).
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "manual_clock.h"
#include "scheduler/run_store.h"
#include "scheduler/scheduler.h"
#include "service_harness.h"
#include "test_database.h"

namespace companion::testing {
namespace {

// 2026-03-02 10:00:30 UTC, a Monday.
constexpr std::int64_t kStart = 1772445630000;
// Times are in milliseconds, as the clock and the database columns hold them.
constexpr std::int64_t kMinute = 60'000;
// 10:00:00 of that day plus `minutes`.
constexpr std::int64_t at(int minutes) { return kStart - 30'000 + minutes * kMinute; }

// An engine the test steers from its own thread: it can hold runs open, let them go, choose their
// answer and look at the requests received. The mutex guards all of that state, because runs
// happen on the scheduler's threads.
class ScriptedEngine final : public TaskEngine {
 public:
  TaskRunOutcome run(const TaskRunRequest& request, const std::function<bool()>& keep_going) override {
    std::unique_lock lock(mutex_);
    // Recorded before any holding, so the size of seen() counts runs that have started, not runs
    // that have ended.
    seen_.push_back(request);
    while (holding_ && keep_going()) {
      // The lock is dropped during the nap; otherwise release() and seen() would block for as long
      // as a run is held.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      lock.lock();
    }
    // Asked again after the loop, because it may have ended through release() or through the stop.
    // A stopped run reports failure even if it was released as well.
    if (!keep_going()) return {.ok = false, .output = "", .tokens_used = std::nullopt, .error = "detenida"};
    return {.ok = true, .output = output_, .tokens_used = 42, .error = ""};
  }
  void hold() { std::lock_guard lock(mutex_); holding_ = true; }
  void release() { std::lock_guard lock(mutex_); holding_ = false; }
  void answer(std::string text) { std::lock_guard lock(mutex_); output_ = std::move(text); }
  // Returns a copy, so the test can read it while further runs are being added.
  std::vector<TaskRunRequest> seen() { std::lock_guard lock(mutex_); return seen_; }

 private:
  std::mutex mutex_;
  bool holding_ = false;
  std::string output_ = "Informe: todo en orden.";
  std::vector<TaskRunRequest> seen_;
};

// Waits in real time, up to about 5 s, for work on other threads; the manual clock stands still
// meanwhile.
template <class Test>
bool eventually(Test test) {
  for (int i = 0; i < 1000; ++i) {
    if (test()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return test();
}

class SchedulerTest : public ::testing::Test {
 protected:
  // Declaration order matters: the scheduler comes last and is destroyed before the engine, clock
  // and database it uses.
  TempDir dir;
  std::unique_ptr<Database> db;
  ManualClock clock{kStart};
  ScriptedEngine engine;
  // Handed over in start(), so a test that wants other values changes them before that call.
  SchedulerSettings settings{.run_limit = std::chrono::seconds(120), .zone = CronZone::utc};
  std::optional<Scheduler> scheduler;

  void SetUp() override {
    auto opened = open_test_database(dir.path());
    ASSERT_TRUE(opened) << opened.error();
    db = std::move(*opened);
    sql("INSERT INTO users (id, email, email_key, password_hash, first_name, last_name, pseudonym, role, created_at) "
        "VALUES (7, 'ana@example.com', 'ana@example.com', 'x', 'Ana', 'Díaz', 'ana', 'USER', 0)");
  }
  void TearDown() override { scheduler.reset(); }

  void sql(const std::string& statement, std::initializer_list<SqlValue> params = {}) {
    auto lease = db->connection();
    ASSERT_TRUE(lease);
    auto done = (*lease)->run(statement, params);
    ASSERT_TRUE(done) << done.error();
  }
  std::vector<Row> rows(const std::string& query, std::initializer_list<SqlValue> params = {}) {
    auto lease = db->connection();
    auto found = (*lease)->query(query, params);
    EXPECT_TRUE(found) << found.error();
    return found ? *found : std::vector<Row>{};
  }
  // Writes the task straight into the table without a next_run_at; the scheduler works that out
  // when it starts. Tasks therefore have to be added before start().
  void add_task(const std::string& id, const std::string& cron, const std::string& status = "active") {
    sql("INSERT INTO tasks (id, user_id, name, description, cron_expression, agent_type, status, created_at) "
        "VALUES (?, 7, 'Reporte', 'Resume las ventas de ayer', ?, 'Data-Mind', ?, 0)",
        {id, cron, status});
  }
  std::vector<Row> runs(const std::string& task_id) {
    // Runs started at the same clock time are ordered by insertion, so indexes such as
    // runs("t1")[1] stay stable.
    return rows("SELECT * FROM task_runs WHERE task_id = ? ORDER BY started_at, rowid", {task_id});
  }
  void start() {
    scheduler.emplace(*db, engine, clock, settings);
    scheduler->start();
    clock.settle();
  }
  // The old scheduler is gone before the clock moves, so it cannot fire the times that are meant
  // to be missed.
  void restart_at(std::int64_t now) {
    scheduler.reset();
    clock.set(now);
    start();
  }
  void move_to(std::int64_t now) {
    clock.set(now);
    clock.settle();
  }
  // Waits until `count` runs of the task have ended and the scheduler has seen them end.
  bool finished(const std::string& task_id, size_t count) {
    const bool ended = eventually([&] {
      auto done = rows("SELECT id FROM task_runs WHERE task_id = ? AND status != 'running'", {task_id});
      // "At least", so a further run that ends in the meantime does not turn the wait into a
      // failure.
      return done.size() >= count;
    });
    clock.settle();
    return ended;
  }
};

TEST_F(SchedulerTest, AnActiveTaskFiresAtItsTimeAndStoresTheRun) {
  add_task("t1", "*/5 * * * *");
  start();
  // From 10:00:30 the next multiple of five minutes is 10:05.
  EXPECT_EQ(rows("SELECT next_run_at FROM tasks")[0].integer("next_run_at"), at(5));
  move_to(at(5) - 1);
  EXPECT_TRUE(runs("t1").empty()) << "not a moment early";

  move_to(at(5));
  ASSERT_TRUE(finished("t1", 1));
  const auto stored = runs("t1");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].text("status"), "success");
  EXPECT_EQ(stored[0].text("output"), "Informe: todo en orden.");
  EXPECT_EQ(stored[0].integer("tokens_used"), 42);
  EXPECT_EQ(stored[0].integer("catch_up"), 0);
  EXPECT_EQ(stored[0].integer("scheduled_for"), at(5));
  // Equal to the due time to the millisecond, because the clock stands still until the test moves
  // it.
  EXPECT_EQ(stored[0].integer("started_at"), at(5));
  EXPECT_FALSE(stored[0].is_null("finished_at"));
  const auto seen = engine.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].description, "Resume las ventas de ayer");
  EXPECT_EQ(seen[0].agent_type, "Data-Mind");
  EXPECT_EQ(seen[0].user_id, 7);
  // Polled, as the test does not rely on the next time being stored before the run ends.
  EXPECT_TRUE(eventually([&] { return rows("SELECT next_run_at FROM tasks")[0].integer("next_run_at") == at(10); }));
}

TEST_F(SchedulerTest, APausedTaskDoesNotFire) {
  add_task("paused", "* * * * *", "paused");
  // The control: once this task has fired twice, the planner has demonstrably passed, so the
  // paused task's empty list means something.
  add_task("active", "* * * * *");
  start();
  move_to(at(3));
  ASSERT_TRUE(finished("active", 1));
  move_to(at(4));
  ASSERT_TRUE(finished("active", 2));
  EXPECT_TRUE(runs("paused").empty());
  // A paused task gets no next time at all, rather than one that is ignored.
  EXPECT_TRUE(rows("SELECT next_run_at FROM tasks WHERE id = 'paused'")[0].is_null("next_run_at"));
}

TEST_F(SchedulerTest, DeletingATaskStopsItsRunAndRemovesItsRuns) {
  add_task("t1", "*/5 * * * *");
  // Keeps the run open, so the deletion hits a task in the middle of its run.
  engine.hold();
  start();
  move_to(at(5));
  ASSERT_TRUE(eventually([&] { return engine.seen().size() == 1; }));
  sql("DELETE FROM tasks WHERE id = 't1'");
  // Called after the row is gone: it stops the run still in progress, which the database alone
  // cannot do.
  scheduler->forget("t1");
  EXPECT_TRUE(rows("SELECT id FROM task_runs").empty());
  // The run gave up (the engine returned although it was still held), and nothing fires again.
  move_to(at(10));
  move_to(at(15));
  EXPECT_EQ(engine.seen().size(), 1u);
  EXPECT_TRUE(rows("SELECT id FROM task_runs").empty());
}

TEST_F(SchedulerTest, ARunThatOutlastsItsIntervalIsNotStartedTwice) {
  add_task("t1", "* * * * *");
  engine.hold();
  start();
  move_to(at(1));
  ASSERT_TRUE(eventually([&] { return engine.seen().size() == 1; }));
  // 10:02 falls due while the run of 10:01 is still held; neither the engine nor the table may
  // show a second run.
  move_to(at(2));
  EXPECT_EQ(engine.seen().size(), 1u);
  EXPECT_EQ(runs("t1").size(), 1u);

  engine.release();
  ASSERT_TRUE(finished("t1", 1));
  EXPECT_EQ(runs("t1")[0].text("status"), "success");
  move_to(at(3));
  ASSERT_TRUE(finished("t1", 2));
  // The second run belongs to 10:03. The time that passed during the long run was dropped, not
  // made up for afterwards.
  EXPECT_EQ(runs("t1")[1].integer("scheduled_for"), at(3));
}

TEST_F(SchedulerTest, ARunPastItsTimeLimitEndsAsTimeout) {
  add_task("t1", "0 * * * *");
  engine.hold();
  start();
  move_to(at(60));
  ASSERT_TRUE(eventually([&] { return engine.seen().size() == 1; }));
  // 119 s into a limit of 120 s, so the run has to be untouched; at(62) below is exactly 120 s
  // after the start at 11:00.
  move_to(at(60) + 119'000);
  EXPECT_EQ(runs("t1")[0].text("status"), "running");
  move_to(at(62));
  ASSERT_TRUE(finished("t1", 1));
  const auto run = runs("t1")[0];
  EXPECT_EQ(run.text("status"), "timeout");
  EXPECT_NE(run.text("error").find("120 s"), std::string::npos) << run.text("error");
  // The end is stamped when the limit is noticed, without waiting for the engine to return.
  EXPECT_EQ(run.integer("finished_at"), at(62));
  // The engine was told to stop; its late answer does not overwrite the timeout.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The engine answers "detenida" once it sees the stop, and the real-time pause above gives that
  // answer a chance to arrive.
  EXPECT_EQ(runs("t1")[0].text("status"), "timeout");
}

TEST_F(SchedulerTest, ARestartKeepsTheScheduleAndCatchesUpOnceForMissedTimes) {
  add_task("t1", "*/5 * * * *");
  start();
  move_to(at(5));
  ASSERT_TRUE(finished("t1", 1));

  // Down between two times: nothing missed, so no catch-up; the next time fires on time.
  restart_at(at(8));
  EXPECT_EQ(runs("t1").size(), 1u);
  move_to(at(10));
  ASSERT_TRUE(finished("t1", 2));
  EXPECT_EQ(runs("t1")[1].integer("catch_up"), 0);
  EXPECT_EQ(runs("t1")[1].integer("started_at"), at(10));

  // Down over four times (10:15 to 10:30): one catch-up run, then the schedule again.
  clock.set(at(11));
  clock.settle();
  // The stored next time was 10:15, so at 10:31 the times 10:15, 10:20, 10:25 and 10:30 have all
  // gone by.
  restart_at(at(31));
  ASSERT_TRUE(finished("t1", 3));
  // Still before 10:35: time for further catch-up runs to show, if there were any.
  move_to(at(34));
  auto stored = runs("t1");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[2].integer("catch_up"), 1);
  // The single catch-up run carries the first missed time, 10:15, while its start is the moment of
  // the restart.
  EXPECT_EQ(stored[2].integer("scheduled_for"), at(15));
  EXPECT_EQ(stored[2].integer("started_at"), at(31));
  move_to(at(35));
  ASSERT_TRUE(finished("t1", 4));
  stored = runs("t1");
  EXPECT_EQ(stored[3].integer("catch_up"), 0);
  EXPECT_EQ(stored[3].integer("scheduled_for"), at(35));
}

TEST_F(SchedulerTest, NoRunIsLeftRunningByAStopOrACrash) {
  add_task("t1", "* * * * *");
  // What a crashed process leaves behind.
  sql("INSERT INTO task_runs (id, task_id, scheduled_for, started_at, status) VALUES ('old', 't1', 0, 0, 'running')");
  engine.hold();
  start();
  // Read right after start(), without moving the clock: leftovers are ended as part of starting
  // up.
  auto old = rows("SELECT status, error FROM task_runs WHERE id = 'old'")[0];
  EXPECT_EQ(old.text("status"), "error");
  EXPECT_EQ(old.text("error"), kInterruptedRun);

  move_to(at(1));
  ASSERT_TRUE(eventually([&] { return engine.seen().size() == 1; }));
  // Stops while the engine still holds the run, so it has to be told to give up; by the time
  // stop() returns, its row must be closed.
  scheduler->stop();
  EXPECT_TRUE(rows("SELECT id FROM task_runs WHERE status = 'running'").empty());
  const auto stopped = rows("SELECT status, error FROM task_runs WHERE id != 'old'");
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0].text("status"), "error");
  // The scheduler's own reason is stored, not the "detenida" the engine returned.
  EXPECT_EQ(stopped[0].text("error"), kInterruptedRun);
}

TEST_F(SchedulerTest, AtMostTwoRunsGoAtOnceAndTheThirdWaitsForASlot) {
  // All three fall due at the same moment, one more than may run together.
  for (const char* id : {"a", "b", "c"}) add_task(id, "*/5 * * * *");
  engine.hold();
  start();
  move_to(at(5));
  ASSERT_TRUE(eventually([&] { return engine.seen().size() == 2; }));
  // Another second gives the planner a chance to start the third run wrongly.
  move_to(at(5) + 1000);
  EXPECT_EQ(engine.seen().size(), 2u);
  engine.release();
  // The clock is not moved here, so a freed slot alone has to be enough to start the waiting run.
  ASSERT_TRUE(eventually([&] { return rows("SELECT id FROM task_runs WHERE status = 'success'").size() == 3; }));
}

TEST_F(SchedulerTest, OutputIsCappedAndOldRunsAreDropped) {
  // Must come before start(), which passes the settings on.
  settings.kept_runs = 3;
  // "ñ" takes two bytes in UTF-8, so the text grows to 71680 bytes, safely above the 64 KiB that
  // are kept.
  std::string long_answer;
  while (long_answer.size() < 70 * 1024) long_answer += "ñ";
  engine.answer("x" + long_answer);  // odd length: the cut would fall inside a "ñ"
  add_task("t1", "* * * * *");
  start();
  for (int minute = 1; minute <= 5; ++minute) {
    move_to(at(minute));
    // From the fourth minute on there are already three ended runs in the table, so finished()
    // alone would be satisfied by old ones. The engine's count shows that the new run has really
    // begun.
    ASSERT_TRUE(eventually([&] { return engine.seen().size() == static_cast<size_t>(minute); })) << minute;
    ASSERT_TRUE(finished("t1", static_cast<size_t>(std::min(minute, 3)))) << minute;
  }
  // Dropping old runs may come a little after the last one has ended, hence the wait.
  ASSERT_TRUE(eventually([&] { return runs("t1").size() == 3; }));
  const auto stored = runs("t1");
  EXPECT_EQ(stored.front().integer("scheduled_for"), at(3)) << "the newest three are kept";
  EXPECT_EQ(stored.back().integer("scheduled_for"), at(5));
  const std::string output = stored.back().text("output");
  EXPECT_EQ(stored.back().integer("output_truncated"), 1);
  ASSERT_TRUE(output.ends_with(kOutputCutMarker));
  // The marker is added after the kept text and does not count towards the cap, so it is taken off
  // before measuring.
  const std::string kept = output.substr(0, output.size() - std::string(kOutputCutMarker).size());
  // After the one-byte "x", 32767 characters of two bytes reach 65535. The next "ñ" would need
  // bytes 65536 and 65537, one past the cap, so it is left out whole.
  EXPECT_EQ(kept.size(), 64u * 1024 - 1) << "cut before the split character";
  EXPECT_EQ(kept, ("x" + long_answer).substr(0, kept.size()));
}

}  // namespace
}  // namespace companion::testing

/*
 * Checks how a Bridge validates calls, chooses the thread that runs them and hands back their
 * answers. The fixture joins a loop thread, a background pool and a table of fake commands, which
 * the bridge finds through the table's lookup function. A test posts calls, gets a future for each
 * and awaits it, then compares the answers with what the fakes recorded about count, order and
 * thread. The recorded vectors are read without the mutex, so the futures of the calls that fill
 * them must be answered first.
 */
#include "host/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <vector>

#include "support/loop_thread.h"

namespace kelt {
namespace {

using test::await;
using test::call;

// A command table of fakes: each records that it ran, where, and in which order.
struct FakeTable {
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::atomic<int> in_flight{0}, max_in_flight{0}, runs{0};
  std::latch release_busy{1};
  std::vector<Command> commands;

  FakeTable() {
    commands.push_back({"echo", {{"text", ArgType::String}, {"n", ArgType::OptionalInt32}}, RunsOn::EventThread,
                        [this](const Json& a) -> Result {
                          const int now = ++in_flight;
                          int seen = max_in_flight;
                          // Raises the peak without a lock: a failed exchange reloads `seen`, so
                          // the loop ends once the stored peak is at least `now`. Calls that run
                          // one after another see `now` as 1 and leave the peak at 1; two
                          // overlapping ones would make it 2.
                          while (now > seen && !max_in_flight.compare_exchange_weak(seen, now)) {
                          }
                          {
                            std::lock_guard lock(mutex);
                            // A call without `n` is recorded as -1.
                            order.push_back(a.value("n", -1));
                            threads.push_back(std::this_thread::get_id());
                          }
                          ++runs;
                          --in_flight;
                          return Json{{"echo", a["text"]}};
                        }});
    commands.push_back({"busy", {}, RunsOn::EventThread, [this](const Json&) -> Result {
                          // Blocks the event thread until the test counts the latch down, so a
                          // test that calls `busy` has to release it.
                          release_busy.wait();
                          ++runs;
                          return Json("done");
                        }});
    commands.push_back({"probe", {{"baseUrl", ArgType::String}}, RunsOn::Background, [this](const Json& a) -> Result {
                          {
                            std::lock_guard lock(mutex);
                            threads.push_back(std::this_thread::get_id());
                          }
                          ++runs;
                          // An empty string passes the argument check and reaches this handler, so
                          // this failure still counts as a run.
                          if (a["baseUrl"] == "") return fail("vacía");
                          return Json{{"reachable", true}};
                        }});
  }
  Bridge::Lookup lookup() {
    return [this](std::string_view name) -> const Command* {
      for (const auto& c : commands)
        if (c.name == name) return &c;
      // The pointers handed out refer into `commands`, which must not grow after construction: a
      // reallocation would leave them dangling.
      return nullptr;
    };
  }
};

struct BridgeTest : ::testing::Test {
  test::LoopThread thread;
  BackgroundPool pool{3};
  FakeTable table;
  // Declared last because it is built from the three members above and has to be destroyed before
  // them.
  Bridge bridge{thread.loop(), pool, table.lookup()};
};

TEST_F(BridgeTest, AnswersValuesAndErrorsWithoutRunningRejectedCalls) {
  struct Case {
    std::string name;
    Json args;
    Result expected;
  };
  const std::vector<Case> cases = {
      {"echo", {{"text", "hola"}}, Json{{"echo", "hola"}}},
      {"probe", {{"baseUrl", ""}}, fail("vacía")},
      {"missing", Json::object(), fail("command missing not found")},
      {"echo", {{"n", 1}}, fail("invalid args `text` for command `echo`: missing required key text")},
      {"echo", {{"text", "x"}, {"n", 2.5}}, fail("invalid args `n` for command `echo`: expected a 32-bit integer or null")},
  };
  int expected_runs = 0;
  for (const auto& c : cases) {
    auto f = call(bridge, c.name, c.args);
    EXPECT_EQ(await(f), c.expected) << c.name << ' ' << c.args.dump();
    // Comes to 2 here: the echo that succeeds, and the probe, which fails inside its handler. The
    // other three calls are rejected before a handler runs.
    if (c.expected || c.name == "probe") ++expected_runs;
  }
  EXPECT_EQ(table.runs, expected_runs);
}

TEST_F(BridgeTest, EventThreadCommandsRunOneAtATimeInArrivalOrderOnTheLoop) {
  constexpr int kCalls = 200;
  std::vector<std::future<Result>> answers;
  // The calls go out before the first await, so that overlap or reordering would have a chance to
  // show.
  for (int i = 0; i < kCalls; ++i) answers.push_back(call(bridge, "echo", {{"text", "t"}, {"n", i}}));
  for (auto& a : answers) ASSERT_TRUE(await(a).has_value());
  std::vector<int> expected(kCalls);
  for (int i = 0; i < kCalls; ++i) expected[i] = i;
  EXPECT_EQ(table.order, expected);
  EXPECT_EQ(table.max_in_flight, 1);
  for (auto id : table.threads) EXPECT_EQ(id, thread.id());
}

TEST_F(BridgeTest, BackgroundCommandsAnswerWhileTheEventThreadIsBusy) {
  auto busy = call(bridge, "busy", Json::object());
  auto queued = call(bridge, "echo", {{"text", "after"}});
  auto probe = call(bridge, "probe", {{"baseUrl", "http://127.0.0.1:1"}});
  auto bad_probe = call(bridge, "probe", Json::object());
  // Both background answers arrive while the event thread is still held by `busy`.
  EXPECT_EQ(await(probe), (Json{{"reachable", true}}));
  EXPECT_EQ(await(bad_probe), fail("invalid args `baseUrl` for command `probe`: missing required key baseUrl"));
  // A zero wait polls the future without blocking.
  EXPECT_NE(busy.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_NE(queued.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  // Has to come before awaiting `busy`, whose handler is blocked on this latch.
  table.release_busy.count_down();
  EXPECT_EQ(await(busy), Json("done"));
  EXPECT_EQ(await(queued), (Json{{"echo", "after"}}));
  // The front entry belongs to the probe, because `busy` records no thread and the queued echo was
  // held back until the latch opened.
  EXPECT_NE(table.threads.front(), thread.id());  // the probe ran on the pool
}

}  // namespace
}  // namespace kelt

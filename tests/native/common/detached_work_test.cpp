/*
 * Checks both outcomes of running work against a deadline: its result when it ends in time, or an
 * empty optional when it does not, with the work left running.
 */
#include "common/detached_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(RunDetachedUntil, GivesTheResultWhenTheWorkEndsInTime) {
  const auto answer = kelt::run_detached_until([] { return std::string("done"); }, Clock::now() + 10s);
  EXPECT_EQ(answer, "done");
}

// The promises are shared because the work outlives the call. It waits on the gate, which opens
// only after the deadline has passed, and the 7 it then delivers shows that it ran to its end.
TEST(RunDetachedUntil, AbandonsWorkThatOutlivesTheDeadlineAndLetsItFinish) {
  auto release = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<int>>();
  auto finished_later = finished->get_future();
  const auto started = Clock::now();
  const auto answer = kelt::run_detached_until(
      [gate = release->get_future().share(), finished] {
        gate.wait();
        finished->set_value(7);
        return 7;
      },
      started + 50ms);
  EXPECT_EQ(answer, std::nullopt);
  EXPECT_GE(Clock::now() - started, 50ms);
  release->set_value();
  ASSERT_EQ(finished_later.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(finished_later.get(), 7);
}

}  // namespace

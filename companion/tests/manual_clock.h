#pragma once
// A clock that moves only when a test moves it. Waiting on it polls briefly, so a scheduler
// sees a new time within milliseconds; `settle()` waits until it has planned once more.
#include <atomic>
#include <chrono>
#include <thread>

#include "scheduler/clock.h"

namespace companion::testing {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t now_ms) : now_(now_ms) {}
  std::int64_t now_ms() const override { return now_; }
  void wait_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, std::int64_t deadline_ms) override {
    ++waits_;
    if (deadline_ms > now_) changed.wait_for(lock, std::chrono::milliseconds(5));
  }
  void set(std::int64_t now_ms) { now_ = now_ms; }
  // Returns once a whole planning pass has run after the call (two more waits).
  void settle() const {
    const auto seen = waits_.load();
    for (int i = 0; i < 1000 && waits_ < seen + 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

 private:
  std::atomic<std::int64_t> now_;
  std::atomic<long> waits_{0};
};

}  // namespace companion::testing

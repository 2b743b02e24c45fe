#pragma once
// The scheduler's time source: the system clock in the service, one that tests move by hand.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace companion {

class Clock {
 public:
  virtual ~Clock() = default;
  // Unix time in milliseconds.
  virtual std::int64_t now_ms() const = 0;
  // Waits on `changed` (whose mutex `lock` holds) until `deadline_ms` by this clock, a
  // notification or a spurious wake-up; the caller checks again either way.
  virtual void wait_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                          std::int64_t deadline_ms) = 0;
};

class SystemClock final : public Clock {
 public:
  std::int64_t now_ms() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  void wait_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                  std::int64_t deadline_ms) override {
    changed.wait_until(lock, std::chrono::system_clock::time_point(std::chrono::milliseconds(deadline_ms)));
  }
};

}  // namespace companion

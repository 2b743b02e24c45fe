#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace companion {

// Counts failed logins and failed one-time codes per key (an account, a client address).
// A key with `max_failures` failures inside one window is locked until the window ends.
class AttemptLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  AttemptLimiter(int max_failures, std::chrono::seconds window)
      : max_failures_(max_failures), window_(window) {}

  // Seconds left on the lock of `key`, 0 when the key may try.
  long long locked_for(const std::string& key);
  void record_failure(const std::string& key);
  void forget(const std::string& key);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point window_start;
  };
  void prune(Clock::time_point now);

  int max_failures_;
  std::chrono::seconds window_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace companion

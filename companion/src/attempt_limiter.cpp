#include "attempt_limiter.h"

namespace companion {

long long AttemptLimiter::locked_for(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  auto found = entries_.find(key);
  if (found == entries_.end()) return 0;
  const auto ends = found->second.window_start + window_;
  if (now >= ends) {
    entries_.erase(found);
    return 0;
  }
  if (found->second.failures < max_failures_) return 0;
  return std::chrono::ceil<std::chrono::seconds>(ends - now).count();
}

void AttemptLimiter::record_failure(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  if (entries_.size() > 100000) prune(now);
  auto& entry = entries_[key];
  if (entry.failures == 0 || now >= entry.window_start + window_) {
    entry.failures = 0;
    entry.window_start = now;
  }
  ++entry.failures;
}

void AttemptLimiter::forget(const std::string& key) {
  std::lock_guard lock(mutex_);
  entries_.erase(key);
}

void AttemptLimiter::prune(Clock::time_point now) {
  std::erase_if(entries_, [&](const auto& item) { return now >= item.second.window_start + window_; });
}

}  // namespace companion

#pragma once
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace kelt {

// Runs `work` on a thread of its own and waits for its result until `deadline`; nothing when the
// deadline comes first. Some calls cannot be interrupted (a name look-up, a database driver), so
// work that outlives the deadline is abandoned, not stopped: it finishes later on its thread, and
// must therefore own everything it touches. Throws std::system_error when no thread can be started.
template <class Work, class Clock, class Duration>
std::optional<std::invoke_result_t<Work&>> run_detached_until(Work work,
                                                              std::chrono::time_point<Clock, Duration> deadline) {
  using Value = std::invoke_result_t<Work&>;
  struct Outcome {
    std::mutex mutex;
    std::condition_variable done_cv;
    std::optional<Value> value;
  };
  auto outcome = std::make_shared<Outcome>();
  std::thread([outcome, work = std::move(work)]() mutable {
    Value value = work();
    std::lock_guard lock(outcome->mutex);
    outcome->value = std::move(value);
    outcome->done_cv.notify_all();
  }).detach();
  std::unique_lock lock(outcome->mutex);
  if (!outcome->done_cv.wait_until(lock, deadline, [&] { return outcome->value.has_value(); })) return std::nullopt;
  return std::move(outcome->value);
}

}  // namespace kelt

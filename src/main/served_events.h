#pragma once
// Child-process events waiting for each served page's event stream.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "common/json.h"

namespace kelt {

class ServedEvents {
 public:
  // Thread-safe. Kept until the page's stream takes it (a bounded backlog per page).
  void publish(const std::string& client, long long channel, const Json& message);
  // The next event as a server-sent-event record; "" after `wait` with nothing; nullopt once closed.
  std::optional<std::string> next(const std::string& client, std::chrono::milliseconds wait);
  void close();

 private:
  static constexpr size_t kBacklog = 20000;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::map<std::string, std::deque<std::string>> queues_;
  bool closed_ = false;
};

}  // namespace kelt

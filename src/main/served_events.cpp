/*
 * Keeps a queue of ready-to-send event records for each client. publish() appends under the mutex
 * and wakes the waiting streams, and next() empties its client's queue in one call. After close(),
 * next() returns nullopt even if records are still queued.
 */
#include "main/served_events.h"

namespace kelt {

void ServedEvents::publish(const std::string& client, long long channel, const Json& message) {
  Json record = Json::object();
  record["channel"] = channel;
  record["event"] = message.value("event", "");
  record["payload"] = message.contains("payload") ? message["payload"] : Json();
  // The replace handler keeps invalid UTF-8 from throwing, and dump() escapes line breaks, so the
  // record stays on one data line.
  std::string text = "data: " + record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n";
  {
    std::lock_guard lock(mutex_);
    auto& queue = queues_[client];
    // A full queue gives up its oldest record to make room for the new one.
    if (queue.size() >= kBacklog) queue.pop_front();
    queue.push_back(std::move(text));
  }
  // Streams of all clients wait on the same condition, so waking just one could miss the right
  // one.
  arrived_.notify_all();
}

std::optional<std::string> ServedEvents::next(const std::string& client, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, wait, [&] { return closed_ || !queues_[client].empty(); });
  if (closed_) return std::nullopt;
  auto& queue = queues_[client];
  if (queue.empty()) return std::string();
  std::string out;
  while (!queue.empty()) {
    out += queue.front();
    queue.pop_front();
  }
  return out;
}

void ServedEvents::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  arrived_.notify_all();
}

}  // namespace kelt

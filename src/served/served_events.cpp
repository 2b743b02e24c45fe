/*
 * Frames child-process messages as server-sent events and hands them to the page's open stream, or
 * queues them until one is attached. One mutex covers the page map, the backlogs and the closed
 * flag, so a message published during an attach ends up either in the backlog or on the new
 * stream. After close(), publishing does nothing and a late stream is closed at once.
 */
#include "served/served_events.h"

namespace kelt {

void ServedEvents::publish(const std::string& client, long long channel, const Json& message) {
  Json record = Json::object();
  record["channel"] = channel;
  record["event"] = message.value("event", "");
  record["payload"] = message.contains("payload") ? message["payload"] : Json();
  // Compact JSON escapes line breaks, so the record stays on one data line; invalid UTF-8 is
  // replaced instead of throwing.
  std::string text = "data: " + record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n";
  std::lock_guard lock(mutex_);
  if (closed_) return;
  auto& page = pages_[client];
  if (page.stream && page.stream->write(text)) return;
  page.stream.reset();
  // With 20000 frames waiting, the oldest makes room for the newest.
  if (page.backlog.size() >= kBacklog) page.backlog.pop_front();
  page.backlog.push_back(std::move(text));
}

void ServedEvents::attach(const std::string& client, std::shared_ptr<http::EventStream> stream) {
  std::lock_guard lock(mutex_);
  if (closed_) {
    stream->close();
    return;
  }
  auto& page = pages_[client];
  if (page.stream) page.stream->close();
  std::string waiting;
  for (auto& text : page.backlog) waiting += text;
  page.backlog.clear();
  if (!waiting.empty()) stream->write(waiting);
  page.stream = std::move(stream);
}

void ServedEvents::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (auto& [client, page] : pages_)
    if (page.stream) page.stream->close();
  pages_.clear();
}

}  // namespace kelt

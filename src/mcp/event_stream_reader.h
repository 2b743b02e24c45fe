#pragma once
// Reads a server-sent event stream as it arrives: lines are joined into events ("data:" lines
// joined with newlines, "event:" names the kind), each finished event handed on at its blank line.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kelt {

struct StreamEvent {
  std::string name;  // "message" when the event names none
  std::string data;
};

class EventStreamReader {
 public:
  // An event (or an unfinished line) larger than `max_event_bytes` makes feed() fail.
  explicit EventStreamReader(size_t max_event_bytes) : max_(max_event_bytes) {}
  // False once the limit is passed; the rest of the stream is then ignored.
  bool feed(std::string_view bytes, const std::function<void(const StreamEvent&)>& on_event);

 private:
  void line(std::string_view text, const std::function<void(const StreamEvent&)>& on_event);
  size_t max_;
  bool over_ = false;
  std::string pending_;
  StreamEvent current_;
  bool has_data_ = false;
};

}  // namespace kelt

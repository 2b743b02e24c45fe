/*
 * Splits incoming bytes into lines and builds events from them. feed() passes complete lines to
 * line(), which collects fields in current_ and delivers them at a blank line; an unfinished line
 * waits in pending_ for the next call.
 */
#include "mcp/event_stream_reader.h"

namespace kelt {

bool EventStreamReader::feed(std::string_view bytes, const std::function<void(const StreamEvent&)>& on_event) {
  if (over_) return false;
  pending_.append(bytes);
  size_t start = 0;
  // Fed "data: a\nda", the loop handles "data: a" and leaves "da" to be completed by the next
  // bytes.
  for (size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string_view text(pending_.data() + start, nl - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line(text, on_event);
  }
  pending_.erase(0, start);
  // The unfinished line and the data gathered so far count together against the limit.
  if (pending_.size() + current_.data.size() > max_) over_ = true;
  return !over_;
}

void EventStreamReader::line(std::string_view text, const std::function<void(const StreamEvent&)>& on_event) {
  if (text.empty()) {
    // An event without a data line is dropped, even if it was named.
    if (has_data_) {
      if (current_.name.empty()) current_.name = "message";
      on_event(current_);
    }
    current_ = {};
    has_data_ = false;
    return;
  }
  if (text.front() == ':') return;  // a comment (keep-alive)
  const size_t colon = text.find(':');
  std::string_view field = text.substr(0, colon);
  std::string_view value = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (field == "data") {
    // Testing the flag, not the text, keeps an empty first line: "data:" then "data: b" gives
    // "\nb".
    if (has_data_) current_.data.push_back('\n');
    current_.data.append(value);
    has_data_ = true;
    if (current_.data.size() > max_) over_ = true;
  } else if (field == "event") {
    current_.name = std::string(value);
  }
}

}  // namespace kelt

/*
 * Parses a request head in one pass over the bytes gathered so far, keeping nothing between calls:
 * an unfinished head reports incomplete and the caller tries again from the start with more bytes.
 * The request line is split and decoded first, then each field is checked, and those that affect
 * framing or connection reuse also set members of the result. The first fault ends the parse with
 * the status to answer, and a complete head tells how many bytes to remove before the body.
 */
#include "http/request_head.h"

#include <limits>

namespace kelt::http {
namespace {

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_token_char(c)) return false;
  return true;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  CaseInsensitiveLess less;
  // Equal means neither sorts before the other, the same test the header map uses.
  return !less(a, b) && !less(b, a);
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Each comma-separated token of a header such as Connection.
bool has_token(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (equals_ignoring_case(trim(list.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

RequestHead invalid(int status) {
  RequestHead head;
  head.state = RequestHead::State::invalid;
  head.status = status;
  return head;
}

void parse_query(std::string_view query, Params& params) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const size_t eq = pair.find('=');
    std::string key, value;
    // A pair that does not decode is left out rather than guessed at.
    if (!pair.empty() && percent_decode(pair.substr(0, eq), true, key) &&
        (eq == std::string_view::npos || percent_decode(pair.substr(eq + 1), true, value))) {
      // For "a=1&b&c=x=y" this stores a as "1", b as empty and c as "x=y", since the first equals
      // sign splits. Repeated keys are kept side by side.
      params.emplace(std::move(key), std::move(value));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
}

// 0 when the line reads cleanly, otherwise the status to answer.
int parse_request_line(std::string_view line, RequestHead& head) {
  const size_t first = line.find(' ');
  const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // Exactly two spaces are allowed. In "GET /a?b=1 HTTP/1.1" they sit at 3 and 10, so the target
  // takes 10 - 3 - 1 = 6 characters.
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return 400;
  const auto method = line.substr(0, first);
  const auto target = line.substr(first + 1, second - first - 1);
  const auto version = line.substr(second + 1);
  if (!is_token(method) || target.empty() || target.front() != '/') return 400;
  for (char c : target)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return 400;
  if (version == "HTTP/1.1") {
    head.request.minor_version = 1;
  } else if (version == "HTTP/1.0") {
    head.request.minor_version = 0;
    head.keep_alive = false;
  } else {
    return version.starts_with("HTTP/") ? 505 : 400;
  }
  head.request.method = std::string(method);
  head.request.target = std::string(target);
  const size_t question = target.find('?');
  // The query is cut off before decoding, so an encoded "%3F" stays part of the path. A path that
  // fails to decode refuses the request, while parse_query just drops a bad pair.
  if (!percent_decode(target.substr(0, question), false, head.request.path)) return 400;
  if (question != std::string_view::npos) parse_query(target.substr(question + 1), head.request.params);
  return 0;
}

// Content-Length as plain decimal digits; SIZE_MAX when larger than we can count.
bool parse_length(std::string_view text, size_t& out) {
  if (text.empty()) return false;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const size_t digit = size_t(c - '0');
    // Asks whether value * 10 + digit would overflow without computing it. With a 64-bit size_t,
    // 1844674407370955161 followed by 5 is exactly the maximum, while followed by 6 it passes the
    // bound and sticks at SIZE_MAX; later characters are still checked to be digits.
    if (value > (std::numeric_limits<size_t>::max() - digit) / 10) {
      value = std::numeric_limits<size_t>::max();
    } else if (value != std::numeric_limits<size_t>::max()) {
      value = value * 10 + digit;
    }
  }
  out = value;
  return true;
}

}  // namespace

RequestHead parse_request_head(std::string_view received, const HeadLimits& limits) {
  // Blank lines before the request line are tolerated, as HTTP asks.
  size_t at = 0;
  while (at < received.size() && (received[at] == '\r' || received[at] == '\n') && at < limits.max_head_bytes) ++at;
  const std::string_view window = received.substr(0, std::min(received.size(), limits.max_head_bytes));

  RequestHead head;
  bool request_line = true;
  size_t fields = 0;
  int length_fields = 0;
  while (true) {
    const size_t newline = window.find('\n', at);
    if (newline == std::string_view::npos) {
      // No line end within the limit means 431 once that many bytes have come, and a wait for more
      // before then. Body bytes after a short head do not count against it, since the blank line
      // is found first.
      if (received.size() >= limits.max_head_bytes) return invalid(431);
      return head;  // incomplete
    }
    std::string_view line = window.substr(at, newline - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = newline + 1;
    if (request_line) {
      if (const int status = parse_request_line(line, head)) return invalid(status);
      request_line = false;
      continue;
    }
    if (line.empty()) break;
    if (++fields > limits.max_fields) return invalid(431);
    // A field folded over several lines is an old form that parsers disagree on.
    if (line.front() == ' ' || line.front() == '\t') return invalid(400);
    const size_t colon = line.find(':');
    // The name must be a token right up to the colon, so "Host : x" is refused for its space, as
    // is an empty name.
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) return invalid(400);
    const auto name = line.substr(0, colon);
    const auto value = trim(line.substr(colon + 1));
    for (char c : value)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return invalid(400);
    if (equals_ignoring_case(name, "Content-Length")) {
      // A second Content-Length is refused even if it repeats the same number.
      if (++length_fields > 1 || !parse_length(value, head.content_length)) return invalid(400);
    } else if (equals_ignoring_case(name, "Transfer-Encoding")) {
      // Request bodies come with a length; a coded body is refused rather than half-understood.
      return invalid(501);
    } else if (equals_ignoring_case(name, "Connection")) {
      if (has_token(value, "close")) head.keep_alive = false;
      if (has_token(value, "keep-alive") && head.request.minor_version == 0) head.keep_alive = true;
    } else if (equals_ignoring_case(name, "Expect")) {
      if (equals_ignoring_case(value, "100-continue")) head.expect_continue = true;
    }
    head.request.headers.emplace(std::string(name), std::string(value));
  }
  head.state = RequestHead::State::complete;
  head.consumed = at;
  return head;
}

}  // namespace kelt::http

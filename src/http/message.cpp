/*
 * Gives handlers case-insensitive header access, query lookups and the means to fill in an answer,
 * together with the status phrases and percent-decoding used when reading and writing HTTP. Header
 * names compare through one ordering that folds ASCII letters, so lookup, replacement and storage
 * agree on what counts as the same name. A handler either sets a body or opens an event stream,
 * whose writing end is shared between the answer and the caller.
 */
#include "http/message.h"

#include <algorithm>

#include "http/event_stream.h"

namespace kelt::http {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lower(x) < lower(y); });
}

bool Request::has_header(std::string_view name) const { return headers.find(name) != headers.end(); }

std::string Request::get_header_value(std::string_view name) const {
  auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

std::string Request::get_param_value(std::string_view name) const {
  auto found = params.find(name);
  return found == params.end() ? std::string() : found->second;
}

void Response::set_header(std::string_view name, std::string_view value) {
  // Header values never carry line breaks: that would let a value start a header of its own.
  if (value.find_first_of("\r\n") != std::string_view::npos) return;
  // Replaces every field of that name, whatever its case, so setting Content-Type twice sends one.
  // The line-break check comes before the erase, so a refused value leaves the earlier field in
  // place.
  auto [first, last] = headers.equal_range(name);
  headers.erase(first, last);
  headers.emplace(std::string(name), std::string(value));
}

void Response::set_content(std::string content, std::string_view content_type) {
  body = std::move(content);
  set_header("Content-Type", content_type);
}

void Response::set_redirect(std::string_view location, int redirect_status) {
  status = redirect_status;
  set_header("Location", location);
}

std::shared_ptr<EventStream> Response::start_event_stream() {
  set_header("Content-Type", "text/event-stream");
  set_header("Cache-Control", "no-store");
  stream = std::make_shared<EventStream>();
  return stream;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

bool percent_decode(std::string_view text, bool plus_is_space, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both hex digits must be present: for "%2F" the size is 3 and i + 2 is 2, which passes, and
      // 2 * 16 + 15 gives 47, a slash; "%2" stops here.
      if (i + 2 >= text.size()) return false;
      const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return false;
      c = char(high * 16 + low);
      i += 2;
    } else if (c == '+' && plus_is_space) {
      c = ' ';
    }
    // Tested after decoding, so both "%00" and a raw NUL byte are refused; out then holds the part
    // decoded so far and is not to be used.
    if (c == '\0') return false;
    out.push_back(c);
  }
  return true;
}

}  // namespace kelt::http

#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/json.h"
#include "common/result.h"
#include "http/server.h"
#include "utc_time.h"

namespace companion {

// The HTTP layer every handler is written against.
namespace http = ::kelt::http;

// What a handler answers: a status and a JSON body, or a file.
struct Reply {
  int status = 200;
  kelt::Json body;
  std::string json_text;  // when set, sent instead of `body`: JSON we already hold as text
  std::string file_type = {};  // when set, `file_bytes` is sent with this content type instead of JSON
  std::string file_bytes = {};
  std::string file_name = {};  // offered as the download's name
  long long retry_after = 0;  // seconds; when set, sent as Retry-After
};

Reply json_reply(int status, kelt::Json body);
Reply error_reply(int status, std::string message);
Reply message_reply(std::string message);
// A download: `name` must already be a plain ASCII file name.
Reply file_reply(std::string bytes, std::string content_type, std::string name);
// The answer to a failure of our own (database, mail): logged, never shown in detail.
Reply internal_error(std::string_view what);

template <class T>
using Step = std::expected<T, Reply>;

// A handler step from either kind of result: a core failure (database, hashing) becomes the
// 500 answer, so handlers never spell that out.
template <class T>
Step<T> as_step(Step<T> step) {
  return step;
}
template <class T>
Step<T> as_step(kelt::Expected<T> result) {
  if (!result) return std::unexpected(internal_error(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// What a request body may hold: account forms are small, saved chats are not.
inline constexpr size_t kMaxFormBodyBytes = 16 * 1024;
inline constexpr size_t kMaxBodyBytes = 8 * 1024 * 1024;
inline constexpr const char* kBodyTooLarge = "El cuerpo de la petición es demasiado grande.";

// The request body as a JSON object, or a 400 answer saying what is wrong with it. Nesting
// and the number of values are bounded before anything is built.
Step<kelt::Json> json_object_body(const http::Request& request);
// A string member, trimmed, non-empty and at most `max_bytes` long.
Step<std::string> required_text(const kelt::Json& body, const char* key, size_t max_bytes);
// A string member taken exactly as sent (passwords), non-empty and at most `max_bytes` long.
Step<std::string> required_raw_text(const kelt::Json& body, const char* key, size_t max_bytes);

// The interface's origins: the desktop window, and loopback pages (served mode, dev server).
bool origin_allowed(std::string_view origin);

void send_reply(http::Response& response, const Reply& reply);

}  // namespace companion

// Early returns of a handler's failure answer, from a Step or a core Expected (as a 500).
// For handlers that answer a Reply; a function answering a Step returns std::unexpected.
#define COMPANION_TRY(var, expr)                                      \
  auto var##_step_ = ::companion::as_step(expr);                      \
  if (!var##_step_) return std::move(var##_step_.error());           \
  auto var = std::move(*var##_step_)
// The same for a call whose value is not needed.
#define COMPANION_CHECK(expr)                                                   \
  do {                                                                          \
    if (auto companion_checked_ = ::companion::as_step(expr); !companion_checked_) \
      return std::move(companion_checked_.error());                             \
  } while (false)

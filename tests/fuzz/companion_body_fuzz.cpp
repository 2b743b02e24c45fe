// The companion's door on arbitrary bytes: a request head, then its body read as a JSON
// object and the members every account and chat handler takes from it, as the handlers do.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "http/request_head.h"
#include "http_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  kelt::http::Request request;
  const auto head = kelt::http::parse_request_head(input);
  if (head.state == kelt::http::RequestHead::State::complete) {
    request = head.request;
    request.body = std::string(input.substr(head.consumed));
  } else {
    request.body = std::string(input);  // most inputs are worth trying as a bare body
  }
  auto body = companion::json_object_body(request);
  if (!body) {
    // Every refusal is a 400 with a readable text.
    if (body.error().status != 400 || !body.error().body["error"].is_string()) __builtin_trap();
    return 0;
  }
  for (const char* key : {"email", "firstName", "lastName", "pseudonym", "code", "newEmail", "title", "firstMessage"}) {
    (void)companion::required_text(*body, key, 254);
  }
  for (const char* key : {"password", "newPassword"}) (void)companion::required_raw_text(*body, key, 1024);
  // Saved chats go back out as text: whatever was accepted must serialise.
  (void)body->dump(-1, ' ', false, kelt::Json::error_handler_t::replace);
  return 0;
}

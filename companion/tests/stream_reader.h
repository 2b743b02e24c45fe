#pragma once
// A streamed answer read off a plain socket, so a test sees each piece when it arrives and can
// hang up halfway.
#include <chrono>
#include <optional>
#include <string>

#include "common/json.h"

namespace companion::testing {

struct StreamRead {
  int status = 0;  // 0: no answer head
  std::string head;
  std::string body;
  std::optional<std::chrono::steady_clock::duration> first_body_byte;
  std::chrono::steady_clock::duration ended{};
};

// POSTs `body` to `path` with the session `token` on a connection used only for this request
// and reads until the service ends the answer (or 30 s pass without a byte); with `hang_up_after_bytes`, closes the connection once that
// much of the body has arrived.
StreamRead read_stream(int port, const std::string& path, const std::string& token, const kelt::Json& body,
                       size_t hang_up_after_bytes = 0);

}  // namespace companion::testing

#pragma once
// Reads the head of an HTTP/1.x request (request line and header fields) from the bytes
// received so far, strictly: anything a proxy and this server could read two ways is refused.
#include <cstddef>
#include <string_view>

#include "http/message.h"

namespace kelt::http {

struct HeadLimits {
  size_t max_head_bytes = 16 * 1024;
  size_t max_fields = 100;
};

struct RequestHead {
  enum class State { incomplete, complete, invalid };
  State state = State::incomplete;
  int status = 0;       // when invalid: the answer to give (400, 431, 501, 505)
  size_t consumed = 0;  // when complete: the bytes the head took, blank line included
  Request request;
  size_t content_length = 0;  // SIZE_MAX when the number is too big to hold
  bool keep_alive = true;
  bool expect_continue = false;
};

RequestHead parse_request_head(std::string_view received, const HeadLimits& limits = {});

}  // namespace kelt::http

#pragma once
#include <string>
#include <string_view>

#include "common/result.h"

namespace kelt {

// One call as a page sends it: {"cmd": string, "args": any JSON (absent = {})}.
struct BridgeRequest {
  std::string cmd;
  Json args;
};

// Decodes a page's message within the bounded JSON limits, so a hostile page cannot exhaust the
// host's stack or memory. The error is "malformed bridge message", with the limit it crossed.
Expected<BridgeRequest> decode_bridge_request(std::string_view text);

}  // namespace kelt

/*
 * Turns a page's message text into a command name and its arguments, checking only the outer
 * shape. Whether the command exists and its arguments fit is left to the dispatcher.
 */
#include "core/bridge_request.h"

#include "common/bounded_json.h"

namespace kelt {

Expected<BridgeRequest> decode_bridge_request(std::string_view text) {
  constexpr const char* kMalformed = "malformed bridge message";
  auto parsed = parse_bounded_json(text);
  if (!parsed) {
    if (parsed.error() == JsonRejection::syntax) return fail(kMalformed);
    return fail(std::string(kMalformed) + ": " + describe(parsed.error()));
  }
  Json& message = *parsed;
  if (!message.is_object()) return fail(kMalformed);
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return fail(kMalformed);
  BridgeRequest request{cmd->get<std::string>(), Json::object()};
  // Moved out unchecked: an explicit null stays null, while an absent key keeps the empty object.
  if (const auto args = message.find("args"); args != message.end()) request.args = std::move(*args);
  return request;
}

}  // namespace kelt

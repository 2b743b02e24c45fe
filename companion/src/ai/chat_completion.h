#pragma once
// One whole (not streamed) chat answer from any provider family, with its token counts.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "admin/token_usage.h"
#include "ai/model_target.h"
#include "ai/outgoing_call.h"
#include "common/json.h"

namespace companion {

struct ChatMessage {
  std::string role;  // system, user or assistant
  std::string content;
};

struct ChatAnswer {
  std::string content;
  TokenCount usage;
};

// Why no answer came: the message names the provider and says what went wrong, never a key.
struct ModelFailure {
  int status = 502;  // what the service answers: 502 provider failed, 503 none usable, 504 too slow
  std::string message;
};

using ChatResult = std::expected<ChatAnswer, ModelFailure>;

ChatResult complete_chat(const ModelTarget& target, const std::vector<ChatMessage>& messages, int max_tokens,
                         const CallLimits& limits, std::function<bool()> keep_going = {});

// The failure text a provider put in its error answer, in any of the usual shapes
// ({error: text}, {error: {message}}, {message}); "" when there is none.
std::string provider_error_text(const kelt::Json& body);

}  // namespace companion

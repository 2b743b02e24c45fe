#pragma once
// Reading chat requests from the interface.
#include <memory>
#include <vector>

#include "ai/chat_completion.h"
#include "ai/model_gateway.h"
#include "http_support.h"
#include "services.h"

namespace companion {

// `messages`: 1 to 1,000 of {role: system, user, assistant or tool, content: text or parts}.
// Tool turns read as the user's; parts keep their text only.
Step<std::vector<ChatMessage>> chat_messages(const kelt::Json& body);
// `max_tokens` from 1 to 32,768; `fallback` when left out.
Step<int> max_tokens(const kelt::Json& body, int fallback);
inline constexpr const char* kHandlersBusy = "El servicio está ocupado con otras peticiones al modelo. Inténtalo de nuevo en un momento.";

// A ticket for one model request of the account, or the 429 answer.
Step<std::shared_ptr<ModelTicket>> admit_model_request(Services& services, std::int64_t user_id);

}  // namespace companion

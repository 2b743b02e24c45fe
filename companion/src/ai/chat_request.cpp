/*
 * Turns the JSON body of a chat request into checked values and obtains permission to call the
 * model. Each function returns a Step holding either the value or a finished error reply, 400 for
 * malformed input and 429 for a refused request, so a handler can stop at the first failure.
 */
#include "ai/chat_request.h"

#include "ai/usage_scan.h"

namespace companion {

Step<std::vector<ChatMessage>> chat_messages(const kelt::Json& body) {
  const auto found = body.find("messages");
  if (found == body.end() || !found->is_array() || found->empty() || found->size() > 1000)
    return std::unexpected(error_reply(400, "\"messages\" debe ser una lista de 1 a 1000 mensajes."));
  std::vector<ChatMessage> messages;
  messages.reserve(found->size());
  for (const auto& item : *found) {
    const std::string role = item.is_object() && item.contains("role") && item["role"].is_string() ? item["role"].get<std::string>() : "";
    if (role != "system" && role != "user" && role != "assistant" && role != "tool")
      return std::unexpected(error_reply(400, "Cada mensaje necesita \"role\": system, user, assistant o tool."));
    // The role check has already rejected anything but an object, so value() can be called here; a
    // missing content reads as null and is accepted.
    const kelt::Json content = item.value("content", kelt::Json());
    if (!content.is_null() && !content.is_string() && !content.is_array())
      return std::unexpected(error_reply(400, "El \"content\" de un mensaje debe ser texto o una lista de partes."));
    messages.push_back({role == "tool" ? "user" : role, prompt_text_of(kelt::Json::array({item}))});
  }
  return messages;
}

Step<int> max_tokens(const kelt::Json& body, int fallback) {
  const auto found = body.find("max_tokens");
  if (found == body.end() || found->is_null()) return fallback;
  // Range-checked as 64 bits before the cast to int: 32768 passes, while 32769, 0 and 2.5 are
  // refused.
  if (!found->is_number_integer() || found->get<std::int64_t>() < 1 || found->get<std::int64_t>() > 32768)
    return std::unexpected(error_reply(400, "\"max_tokens\" debe ser un número entero de 1 a 32768."));
  return static_cast<int>(found->get<std::int64_t>());
}

Step<std::shared_ptr<ModelTicket>> admit_model_request(Services& services, std::int64_t user_id) {
  auto admitted = services.models.admit(user_id);
  if (auto* refusal = std::get_if<ModelGateway::Refusal>(&admitted)) return std::unexpected(error_reply(429, refusal->message));
  return std::get<std::shared_ptr<ModelTicket>>(std::move(admitted));
}

}  // namespace companion

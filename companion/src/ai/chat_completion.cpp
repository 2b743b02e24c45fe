/*
 * Sends one list of chat messages to a provider and returns its text with token counts, or a
 * failure carrying the status to answer with. `complete_chat` drives it: `wire_request` shapes the
 * call, `perform_call` gathers the whole body, and `parse_answer` reads it. The API family selects
 * both the request shape and the way the answer is read, so a new family needs a case in each
 * switch. `provider_error_text` also serves the chat proxy, which words its refusals with it.
 */
#include "ai/chat_completion.h"

#include "common/bounded_json.h"

namespace companion {
namespace {

// This counts bytes, and the ellipsis that `clipped` appends comes on top of it.
constexpr size_t kMaxErrorText = 500;

struct WireRequest {
  std::string url;
  std::vector<std::string> headers;
  kelt::Json body;
};

kelt::Json plain_messages(const std::vector<ChatMessage>& messages) {
  kelt::Json out = kelt::Json::array();
  for (const auto& m : messages) out.push_back({{"role", m.role}, {"content", m.content}});
  return out;
}

// System messages are gathered from anywhere in the list, in order, with a blank line between
// them. An empty result tells `wire_request` to leave the provider's system field out.
std::string system_text(const std::vector<ChatMessage>& messages) {
  std::string text;
  for (const auto& m : messages) {
    if (m.role != "system") continue;
    if (!text.empty()) text += "\n\n";
    text += m.content;
  }
  return text;
}

// Anthropic and Gemini keep the system text apart and want turns that alternate; consecutive
// turns of one side are joined.
template <class Make>
kelt::Json alternating_turns(const std::vector<ChatMessage>& messages, const char* assistant_role, Make make) {
  kelt::Json turns = kelt::Json::array();
  std::string last_role;
  std::string pending;
  // An empty `last_role` means no turn has begun, so a list holding only system messages gives an
  // empty array.
  const auto flush = [&] {
    if (!last_role.empty()) turns.push_back(make(last_role, pending));
  };
  for (const auto& m : messages) {
    if (m.role == "system") continue;
    // Any role other than system and assistant is sent as the user's.
    const std::string role = m.role == "assistant" ? assistant_role : "user";
    // User "a", user "b", assistant "c" become two turns: the user's with "a", a blank line and
    // "b", then the assistant's with "c".
    if (role == last_role) {
      pending += "\n\n" + m.content;
      continue;
    }
    flush();
    last_role = role;
    pending = m.content;
  }
  // The last turn is still pending when the loop ends and would be lost without this call.
  flush();
  return turns;
}

WireRequest wire_request(const ModelTarget& target, const std::vector<ChatMessage>& messages, int max_tokens) {
  WireRequest wire{chat_url(target), {"Content-Type: application/json"}, {}};
  // For a provider that needs a key, `complete_chat` has already refused a missing one. Otherwise
  // the key may be empty here, and the gemini and openai cases then send no key header.
  const std::string key = target.api_key.value_or("");
  switch (api_family(target.provider)) {
    case ApiFamily::ollama:
      wire.body = {{"model", target.model},
                   {"messages", plain_messages(messages)},
                   {"stream", false},
                   {"options", {{"num_predict", max_tokens}}}};
      break;
    case ApiFamily::anthropic: {
      wire.headers.push_back("x-api-key: " + key);
      wire.headers.push_back("anthropic-version: 2023-06-01");
      wire.body = {{"model", target.model}, {"max_tokens", max_tokens}};
      if (auto system = system_text(messages); !system.empty()) wire.body["system"] = system;
      wire.body["messages"] = alternating_turns(messages, "assistant", [](const std::string& role, const std::string& text) {
        return kelt::Json{{"role", role}, {"content", text}};
      });
      break;
    }
    case ApiFamily::gemini: {
      if (!key.empty()) wire.headers.push_back("x-goog-api-key: " + key);
      wire.body["contents"] = alternating_turns(messages, "model", [](const std::string& role, const std::string& text) {
        return kelt::Json{{"role", role}, {"parts", kelt::Json::array({{{"text", text}}})}};
      });
      if (auto system = system_text(messages); !system.empty())
        wire.body["systemInstruction"] = {{"parts", kelt::Json::array({{{"text", system}}})}};
      wire.body["generationConfig"] = {{"maxOutputTokens", max_tokens}};
      break;
    }
    case ApiFamily::openai:
      if (!key.empty()) wire.headers.push_back("Authorization: Bearer " + key);
      wire.body = {{"model", target.model},
                   {"messages", plain_messages(messages)},
                   {"max_tokens", max_tokens},
                   {"stream", false}};
      break;
  }
  return wire;
}

// -1 stands for a count that is absent or not an integer, which keeps it apart from a reported 0.
std::int64_t count_member(const kelt::Json& object, const char* key) {
  if (!object.is_object()) return -1;
  const auto found = object.find(key);
  return found != object.end() && found->is_number_integer() ? found->get<std::int64_t>() : -1;
}

std::string text_at(const kelt::Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

// The answer's text and the provider's own counts (-1 where it gave none).
struct Parsed {
  std::string content;
  std::int64_t in = -1;
  std::int64_t out = -1;
  bool found = false;
};

// An early return leaves `found` false, which the caller reports as an answer that makes no sense.
// `found` can be true with empty content, for instance when an Anthropic answer has no text block.
Parsed parse_answer(ApiFamily family, const kelt::Json& body) {
  Parsed parsed;
  if (!body.is_object()) return parsed;
  switch (family) {
    case ApiFamily::ollama: {
      const auto message = body.find("message");
      if (message == body.end() || !message->is_object() || !message->contains("content")) return parsed;
      parsed.content = text_at((*message)["content"]);
      parsed.in = count_member(body, "prompt_eval_count");
      parsed.out = count_member(body, "eval_count");
      break;
    }
    case ApiFamily::anthropic: {
      const auto content = body.find("content");
      if (content == body.end() || !content->is_array()) return parsed;
      for (const auto& block : *content) {
        if (block.is_object() && block.value("type", "") == "text") parsed.content += text_at(block["text"]);
      }
      const auto usage = body.value("usage", kelt::Json::object());
      parsed.in = count_member(usage, "input_tokens");
      parsed.out = count_member(usage, "output_tokens");
      break;
    }
    case ApiFamily::gemini: {
      const auto candidates = body.find("candidates");
      if (candidates == body.end() || !candidates->is_array() || candidates->empty()) return parsed;
      const auto& first = (*candidates)[0];
      // A first candidate without content still counts as an answer: its text is empty and the
      // usage figures below are read all the same.
      if (first.is_object() && first.contains("content") && first["content"].is_object()) {
        for (const auto& part : first["content"].value("parts", kelt::Json::array())) {
          if (part.is_object()) parsed.content += text_at(part.value("text", kelt::Json()));
        }
      }
      const auto usage = body.value("usageMetadata", kelt::Json::object());
      parsed.in = count_member(usage, "promptTokenCount");
      parsed.out = count_member(usage, "candidatesTokenCount");
      break;
    }
    case ApiFamily::openai: {
      const auto choices = body.find("choices");
      if (choices == body.end() || !choices->is_array() || choices->empty()) return parsed;
      const auto& first = (*choices)[0];
      if (!first.is_object() || !first.contains("message") || !first["message"].is_object()) return parsed;
      // A null or missing `content` gives empty text, whereas a missing `message` object has
      // already ended the parse.
      parsed.content = text_at(first["message"].value("content", kelt::Json()));
      const auto usage = body.value("usage", kelt::Json::object());
      parsed.in = count_member(usage, "prompt_tokens");
      parsed.out = count_member(usage, "completion_tokens");
      break;
    }
  }
  parsed.found = true;
  return parsed;
}

std::string clipped(std::string text) {
  if (text.size() > kMaxErrorText) {
    // The cut may fall inside a UTF-8 character, so trailing continuation bytes are dropped and
    // then their lead byte. If the cut leaves the first two bytes of a three-byte character, both
    // go. A multi-byte character that ends exactly at the limit is dropped too.
    text.resize(kMaxErrorText);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    text += "…";
  }
  return text;
}

}  // namespace

// An `error` object without a `message` falls through to the top-level `message`. One whose
// `message` is not text ends the search with "", and the callers then fall back to the HTTP
// status.
std::string provider_error_text(const kelt::Json& body) {
  if (!body.is_object()) return {};
  if (const auto error = body.find("error"); error != body.end()) {
    if (error->is_string()) return clipped(error->get<std::string>());
    if (error->is_object() && (*error).contains("message")) return clipped(text_at((*error)["message"]));
  }
  if (const auto message = body.find("message"); message != body.end() && message->is_string())
    return clipped(message->get<std::string>());
  return {};
}

ChatResult complete_chat(const ModelTarget& target, const std::vector<ChatMessage>& messages, int max_tokens,
                         const CallLimits& limits, std::function<bool()> keep_going) {
  const std::string label = provider_label(target.provider);
  // Checked before any network call, and answered with 503 because the fix is a setting and not
  // another try.
  if (needs_key(target.provider) && !target.api_key)
    return std::unexpected(ModelFailure{503, "No hay proveedor de IA configurado: falta la clave de " + label +
                                                 ". El CEO debe configurar un proveedor de IA en el Dashboard."});
  const WireRequest wire = wire_request(target, messages, max_tokens);
  std::string answer;
  // The `replace` handler substitutes invalid UTF-8 in the messages, where the default one would
  // throw while the body is serialized.
  const OutgoingCall call{.url = wire.url,
                          .headers = wire.headers,
                          .body = wire.body.dump(-1, ' ', false, kelt::Json::error_handler_t::replace),
                          .limits = limits};
  const CallOutcome outcome = perform_call(call,
                                           {.on_head = {},
                                            .on_body = [&answer](std::string_view piece) {
                                              answer.append(piece);
                                              return true;
                                            },
                                            .keep_going = std::move(keep_going)});
  // Status 0 means that no HTTP answer began; a timeout becomes 504 and anything else 502.
  if (outcome.status == 0) {
    const int status = outcome.timed_out ? 504 : 502;
    return std::unexpected(ModelFailure{status, "No se pudo contactar con " + label + " (" + target.base_url + "): " + outcome.failure});
  }
  // The answer began but broke off. This comes before the parsing and the status check, so a
  // partial body is never read as a complete answer or as the provider's error text.
  if (!outcome.failure.empty())
    return std::unexpected(ModelFailure{502, label + " no terminó su respuesta: " + outcome.failure});
  auto body = kelt::parse_bounded_json(answer);
  if (outcome.status >= 400) {
    std::string why = body ? provider_error_text(*body) : "";
    if (why.empty()) why = "HTTP " + std::to_string(outcome.status);
    // The provider's own status is not passed on: its 401 or 429 reaches the caller as 502, with
    // the reason in the message.
    return std::unexpected(ModelFailure{502, label + " respondió con un error: " + why});
  }
  const auto family = api_family(target.provider);
  // A body that is not valid JSON yields an empty `Parsed`, so it ends in the same failure as JSON
  // of an unexpected shape.
  const Parsed parsed = body ? parse_answer(family, *body) : Parsed{};
  if (!parsed.found) return std::unexpected(ModelFailure{502, label + " dio una respuesta que no se entiende."});

  ChatAnswer result{parsed.content, {}};
  // Both counts must come from the provider, so the usage never mixes a real figure with an
  // estimate: with 12 in and no figure out, the 12 is dropped and both are estimated.
  if (parsed.in >= 0 && parsed.out >= 0) {
    result.usage = {parsed.in, parsed.out, false};
  } else {
    std::string prompt;
    // Joining the messages first rounds up once for the whole prompt: three messages of one
    // character each count as (3 + 3) / 4 = 1 token, not 3.
    for (const auto& m : messages) prompt += m.content;
    result.usage = {estimate_tokens(prompt), estimate_tokens(parsed.content), true};
  }
  return result;
}

}  // namespace companion

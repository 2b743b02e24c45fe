// The interface's model endpoints: the service's own provider, and the proxy to cloud
// providers with the administrator's keys.
#include <chrono>

#include "ai/chat_proxy.h"
#include "ai/chat_request.h"
#include "provider_settings.h"
#include "routes.h"
#include "sessions.h"

namespace companion {
namespace {

constexpr int kAutoMaxTokens = 1200;

// Builds a chat-completions answer with a single choice; total_tokens is the sum of both counts,
// so 120 in and 30 out give 150.
kelt::Json completion_json(const std::string& model, const ChatAnswer& answer) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return {{"object", "chat.completion"},
          {"created", now.count()},
          {"model", model},
          {"choices", kelt::Json::array({{{"index", 0},
                                          {"message", {{"role", "assistant"}, {"content", answer.content}}},
                                          {"finish_reason", "stop"}}})},
          {"usage",
           {{"prompt_tokens", answer.usage.in},
            {"completion_tokens", answer.usage.out},
            {"total_tokens", answer.usage.in + answer.usage.out},
            {"estimated", answer.usage.estimated}}}};
}

// Input is checked before admission, so a malformed request takes no place among the account's
// calls. The ticket and the worker slot are locals: both are held for the whole provider call and
// given back on each return path.
Reply chat_auto(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(messages, chat_messages(body));
  COMPANION_TRY(limit, max_tokens(body, kAutoMaxTokens));
  COMPANION_TRY(ticket, admit_model_request(services, session.user.id));
  const auto slot = services.models.hold_worker();
  if (!slot) return error_reply(503, kHandlersBusy);
  const DefaultProvider provider = default_provider(services);
  const ModelTarget target{provider.provider, provider.base_url, provider.model, provider.api_key};
  // The callback lets the call go on while it returns true; once the gateway is stopping it
  // returns false.
  auto answer = complete_chat(target, messages, limit, services.models.limits(),
                              [&services] { return !services.models.stopping(); });
  if (!answer) return error_reply(answer.error().status, answer.error().message);
  // Reached only with an answer, so a failed call records no usage here.
  record_token_usage(services, session.user.id, provider.provider, answer->usage);
  return json_reply(200, completion_json(provider.model, *answer));
}

}  // namespace

// proxy_chat gets the response object itself rather than returning a Reply, so its route is
// registered without endpoint(). Both handlers keep a reference to services, which must outlive
// the server's use of them.
void add_model_chat_routes(http::Server& server, Services& services) {
  server.Post("/api/chat/auto", endpoint([&services](const http::Request& r) { return chat_auto(services, r); }),
              kMaxBodyBytes);
  server.Post("/api/chat/proxy",
              [&services](const http::Request& r, http::Response& response) { proxy_chat(services, r, response); },
              kMaxBodyBytes);
}

}  // namespace companion

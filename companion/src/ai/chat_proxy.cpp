#include "ai/chat_proxy.h"

#include <condition_variable>
#include <mutex>

#include "ai/chat_request.h"
#include "ai/usage_scan.h"
#include "common/bounded_json.h"
#include "http/event_stream.h"
#include "provider_settings.h"
#include "sessions.h"

namespace companion {
namespace {

constexpr size_t kMaxRefusalBytes = 64 * 1024;
// Streamed bytes held while the handler attaches the client's stream; a provider needs
// milliseconds to send this much only if nobody is reading.
constexpr size_t kMaxEarlyBytes = 1u << 20;
// How long a handler waits for a streamed answer to begin before it answers with the stream.
constexpr auto kHeadWait = std::chrono::seconds(2);

Reply proxy_failure(int status, const std::string& message) {
  return json_reply(status, {{"error", {{"message", message}}}});
}

std::string stream_failure_event(const std::string& message) {
  return "data: " + kelt::Json{{"error", {{"message", message}}}}.dump(-1, ' ', false, kelt::Json::error_handler_t::replace) +
         "\n\n";
}

// The client's own mistakes keep the provider's status; the provider's troubles, a refused
// key included, are the proxy's 502, so the interface never takes them for its own session
// ending.
int relayed_status(int upstream) {
  switch (upstream) {
    case 400:
    case 404:
    case 413:
    case 422:
    case 429:
      return upstream;
    default:
      return 502;
  }
}

std::string refusal_text(const std::string& label, int status, const std::string& body) {
  auto parsed = kelt::parse_bounded_json(body);
  std::string why = parsed ? provider_error_text(*parsed) : "";
  if (why.empty()) why = "HTTP " + std::to_string(status);
  return label + " respondió con un error: " + why;
}

std::string unreachable_text(const std::string& label, const std::string& failure) {
  return "No se pudo contactar con " + label + ": " + failure;
}

// What a call that never began its answer is told, as a status and a message.
std::pair<int, std::string> failure_of(const std::string& label, int status, bool timed_out, const std::string& failure,
                                       const std::string& refusal) {
  if (status == 0) return {timed_out ? 504 : 502, unreachable_text(label, failure)};
  return {relayed_status(status), refusal_text(label, status, refusal)};
}

struct Upstream {
  OutgoingCall call;
  std::string provider;
  std::int64_t user_id = 0;
  std::string prompt_text;
};

// Shared by the handler, which waits until the provider's answer begins or fails, and the
// thread that carries the call to its end.
struct Relay {
  std::mutex mutex;
  std::condition_variable decided_cv;
  bool decided = false;
  int status = 0;
  bool timed_out = false;
  std::string refusal;  // the provider's error answer
  std::string failure;  // why the call broke off
  std::string early;    // answer bytes that came before the client's stream was attached
  std::shared_ptr<http::EventStream> stream;
  bool done = false;  // the provider call is over and its usage counted: the client may see the end
};

void carry_stream(Services& services, const std::shared_ptr<Relay>& relay, const Upstream& up,
                  std::shared_ptr<ModelTicket> ticket) {
  ChatUsageScanner usage(up.prompt_text);
  const CallOutcome outcome = perform_call(
      up.call, {.on_head =
                    [&relay](int status, const std::string&) {
                      std::lock_guard lock(relay->mutex);
                      relay->status = status;
                      if (status >= 200 && status < 300) {
                        relay->decided = true;
                        relay->decided_cv.notify_all();
                      }
                    },
                .on_body =
                    [&relay, &usage](std::string_view piece) {
                      std::lock_guard lock(relay->mutex);
                      if (relay->status >= 300) {
                        relay->refusal.append(piece.substr(0, kMaxRefusalBytes - std::min(kMaxRefusalBytes, relay->refusal.size())));
                        return true;
                      }
                      usage.feed_stream(piece);
                      if (relay->stream) return relay->stream->write(piece);
                      if (relay->early.size() + piece.size() > kMaxEarlyBytes) return false;
                      relay->early.append(piece);
                      return true;
                    },
                .keep_going =
                    [&services, &relay] {
                      if (services.models.stopping()) return false;
                      std::lock_guard lock(relay->mutex);
                      return !relay->stream || relay->stream->open();
                    }});
  bool answered = false;
  {
    std::lock_guard lock(relay->mutex);
    if (!relay->decided) {
      relay->decided = true;
      relay->status = outcome.status;
      relay->timed_out = outcome.timed_out;
      relay->failure = outcome.failure;
      relay->decided_cv.notify_all();
      // The handler stopped waiting and answered with a stream already: the failure goes there.
      if (relay->stream) {
        const auto [status, message] =
            failure_of(provider_label(up.provider), relay->status, relay->timed_out, relay->failure, relay->refusal);
        (void)status;
        relay->stream->write(stream_failure_event(message));
        relay->stream->close();
      }
    } else {
      answered = true;
      if (!outcome.failure.empty() && !outcome.stopped) relay->failure = outcome.failure;
    }
  }
  if (!answered) return;
  record_token_usage(services, up.user_id, up.provider, usage.result());
  // The account's slot is free before the client sees the end, so its next request is not
  // refused for this one.
  ticket.reset();
  std::lock_guard lock(relay->mutex);
  relay->done = true;
  if (!relay->stream) return;  // the handler has not attached it yet and will end it itself
  if (!relay->failure.empty())
    relay->stream->write(stream_failure_event(provider_label(up.provider) + " cortó la respuesta: " + relay->failure));
  relay->stream->close();
}

Reply whole_answer(Services& services, const Upstream& up) {
  std::string answer;
  const CallOutcome outcome = perform_call(up.call, {.on_head = {},
                                                     .on_body =
                                                         [&answer](std::string_view piece) {
                                                           answer.append(piece);
                                                           return true;
                                                         },
                                                     .keep_going = [&services] { return !services.models.stopping(); }});
  const std::string label = provider_label(up.provider);
  if (outcome.status == 0) return proxy_failure(outcome.timed_out ? 504 : 502, unreachable_text(label, outcome.failure));
  if (outcome.status >= 300) return proxy_failure(relayed_status(outcome.status), refusal_text(label, outcome.status, answer));
  if (!outcome.failure.empty()) return proxy_failure(502, label + " cortó la respuesta: " + outcome.failure);
  auto parsed = kelt::parse_bounded_json(answer);
  if (!parsed || !parsed->is_object()) return proxy_failure(502, label + " dio una respuesta que no se entiende.");
  ChatUsageScanner usage(up.prompt_text);
  usage.take_answer(*parsed);
  record_token_usage(services, up.user_id, up.provider, usage.result());
  Reply reply;
  reply.json_text = std::move(answer);
  return reply;
}

// Checks the request and builds the provider call, or the answer refusing it.
Step<Upstream> upstream_of(Services& services, std::int64_t user_id, kelt::Json body,
                           bool& streamed) {
  const std::string provider = body.value("provider", kelt::Json()).is_string() ? body["provider"].get<std::string>() : "";
  const std::string url = services.models.proxy_url(provider);
  if (url.empty())
    return std::unexpected(proxy_failure(400, "El proxy no atiende al proveedor \"" + provider.substr(0, 40) +
                                                  "\": usa openrouter, groq, gemini, anthropic u openai."));
  const auto messages = body.find("messages");
  if (messages == body.end() || !messages->is_array() || messages->empty())
    return std::unexpected(proxy_failure(400, "\"messages\" debe ser una lista de mensajes."));
  const auto key = provider_key(services, provider);
  if (!key)
    return std::unexpected(proxy_failure(503, "No hay proveedor de IA configurado: falta la clave de " + provider_label(provider) +
                                                  ". El CEO debe configurarla en el Dashboard."));
  streamed = body.value("stream", kelt::Json()).is_boolean() && body["stream"].get<bool>();
  Upstream up;
  up.provider = provider;
  up.user_id = user_id;
  up.prompt_text = prompt_text_of(*messages);
  body.erase("provider");
  up.call.url = url;
  up.call.headers = {"Content-Type: application/json", "Authorization: Bearer " + *key};
  if (streamed) up.call.headers.push_back("Accept: text/event-stream");
  up.call.body = body.dump(-1, ' ', false, kelt::Json::error_handler_t::replace);
  up.call.limits = services.models.limits();
  return up;
}

}  // namespace

void proxy_chat(Services& services, const http::Request& request, http::Response& response) {
  const auto answer = [&](const Reply& reply) { send_reply(response, reply); };
  auto session = authenticate(services, request);
  if (!session) return answer(session.error());
  auto body = json_object_body(request);
  if (!body) return answer(body.error());
  bool streamed = false;
  auto up = upstream_of(services, session->user.id, std::move(*body), streamed);
  if (!up) return answer(up.error());
  auto ticket = admit_model_request(services, session->user.id);
  if (!ticket) return answer(proxy_failure(429, ticket.error().body.value("error", "")));
  if (!streamed) {
    // A whole answer keeps its handler waiting until the provider has finished.
    const auto slot = services.models.hold_worker();
    if (!slot) return answer(proxy_failure(503, kHandlersBusy));
    return answer(whole_answer(services, *up));
  }

  const std::string label = provider_label(up->provider);
  auto relay = std::make_shared<Relay>();
  const bool started = services.models.run_in_background(
      [&services, relay, up = std::move(*up), ticket = std::move(*ticket)]() mutable {
        carry_stream(services, relay, up, std::move(ticket));
      });
  if (!started) return answer(proxy_failure(503, "El servicio está ocupado. Inténtalo de nuevo en un momento."));

  // The status of the provider's answer is passed on when it comes quickly, as it nearly always
  // does; a provider slower than that to begin does not keep this handler: the stream starts,
  // and a failure then arrives as its one error event.
  std::unique_lock lock(relay->mutex);
  if (!relay->decided_cv.wait_for(lock, kHeadWait, [&relay] { return relay->decided; })) {
    relay->stream = response.start_event_stream();
    return;
  }
  if (relay->status >= 200 && relay->status < 300) {
    auto stream = response.start_event_stream();
    if (!relay->early.empty()) stream->write(relay->early);
    relay->early.clear();
    if (!relay->done) {
      relay->stream = std::move(stream);
      return;
    }
    if (!relay->failure.empty()) stream->write(stream_failure_event(label + " cortó la respuesta: " + relay->failure));
    stream->close();
    return;
  }
  const auto [status, message] = failure_of(label, relay->status, relay->timed_out, relay->failure, relay->refusal);
  answer(proxy_failure(status, message));
}

}  // namespace companion

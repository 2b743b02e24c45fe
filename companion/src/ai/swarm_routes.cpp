// POST /api/swarm/execute: a team of agents works one objective under an orchestrator, and
// the client reads their lines as a stream while they come.
#include <algorithm>
#include <cctype>

#include "ai/chat_request.h"
#include "ai/swarm_run.h"
#include "plain_text.h"
#include "routes.h"
#include "sessions.h"

namespace companion {
namespace {

// Limits for what a client may send; sizes over them are refused while the request is read, before
// a model is called.
constexpr size_t kMaxTaskChars = 20000;
constexpr size_t kMaxAgents = 16;
constexpr size_t kMaxNameChars = 100;
constexpr size_t kMaxPersonaChars = 2000;
constexpr size_t kMaxColorChars = 30;
// Sixteen personas at their longest and the objective fit well within this.
constexpr size_t kMaxSwarmBodyBytes = 256 * 1024;

Reply invalid(std::string message) { return error_reply(400, std::move(message)); }

// Missing, empty and blank values all end in the same 400 reply, while an error from optional_text
// is passed on unchanged. The limit is handed over before trimming, so it applies to the text as
// sent.
Step<std::string> required_chars(const kelt::Json& body, const char* key, size_t max_chars) {
  auto text = optional_text(body, key, max_chars);
  if (!text) return text;
  std::string value = trimmed(*text);
  if (value.empty()) return std::unexpected(invalid("Falta el campo \"" + std::string(key) + "\"."));
  return value;
}

// A colour as CSS writes it: #rgb(a) or #rrggbb(aa), a name, or an rgb()/hsl() function.
bool css_color(const std::string& text) {
  // An empty part fails, so neither "" nor "rgb()" passes. The characters are taken as unsigned
  // because the ctype tests are undefined for negative values.
  const auto all_of = [](std::string_view part, auto test) {
    return !part.empty() && std::ranges::all_of(part, [&test](unsigned char c) { return test(c); });
  };
  if (text.starts_with('#')) {
    // "#a78bfa" has 6 digits and passes; "#12345" has 5 and does not.
    const size_t digits = text.size() - 1;
    return (digits == 3 || digits == 4 || digits == 6 || digits == 8) &&
           all_of(std::string_view(text).substr(1), [](unsigned char c) { return std::isxdigit(c) != 0; });
  }
  // Any run of letters passes as a name; it is not looked up in a list of colours.
  if (all_of(text, [](unsigned char c) { return std::isalpha(c) != 0; })) return true;
  const size_t open = text.find('(');
  if (open == std::string::npos || !text.ends_with(')')) return false;
  const std::string function = text.substr(0, open);
  if (function != "rgb" && function != "rgba" && function != "hsl" && function != "hsla") return false;
  // For "rgb(1, 2, 3)" open is 3 and the size 12, so the 7 characters "1, 2, 3" are tested.
  // Letters, quotes and nested parentheses inside are refused, which also rules out units such as
  // "deg".
  return all_of(std::string_view(text).substr(open + 1, text.size() - open - 2),
                [](unsigned char c) { return std::isdigit(c) != 0 || std::string_view(" .,%/-").find(c) != std::string_view::npos; });
}

// Stops at the first bad field and returns its error, so the client hears of one problem at a
// time.
Step<SwarmAgent> swarm_agent(const kelt::Json& item) {
  if (!item.is_object()) return std::unexpected(invalid("Cada agente debe ser un objeto con \"name\"."));
  SwarmAgent agent;
  auto name = required_chars(item, "name", kMaxNameChars);
  if (!name) return std::unexpected(name.error());
  agent.name = std::move(*name);
  // The pairs hold pointers into agent, so one loop fills both fields.
  for (auto [key, field] : {std::pair{"role", &agent.role}, std::pair{"description", &agent.description}}) {
    auto text = optional_text(item, key, kMaxPersonaChars);
    if (!text) return std::unexpected(text.error());
    *field = trimmed(*text);
  }
  auto color = optional_text(item, "color", kMaxColorChars);
  if (!color) return std::unexpected(color.error());
  agent.color = trimmed(*color);
  // The colour is optional; an empty one is later left out of the agent's lines.
  if (!agent.color.empty() && !css_color(agent.color))
    return std::unexpected(invalid("El color del agente \"" + agent.name + "\" no es un color CSS."));
  return agent;
}

Step<SwarmRequest> swarm_request(const kelt::Json& body) {
  SwarmRequest request;
  auto task = required_chars(body, "task", kMaxTaskChars);
  if (!task) return std::unexpected(task.error());
  request.task = std::move(*task);
  const auto agents = body.find("agents");
  // The type is tested before the size, so an object or a string is refused rather than counted.
  // The run relies on the list having at least one agent.
  if (agents == body.end() || !agents->is_array() || agents->empty() || agents->size() > kMaxAgents)
    return std::unexpected(invalid("\"agents\" debe ser una lista de 1 a " + std::to_string(kMaxAgents) + " agentes."));
  for (const auto& item : *agents) {
    auto agent = swarm_agent(item);
    if (!agent) return std::unexpected(agent.error());
    request.agents.push_back(std::move(*agent));
  }
  return request;
}

// The checks run from session to body to admission, so a malformed request is answered before
// admit_model_request is asked for a ticket. Up to that point errors are plain replies; after it
// the answer is an event stream.
void execute_swarm(Services& services, const http::Request& request, http::Response& response) {
  const auto answer = [&response](const Reply& reply) { send_reply(response, reply); };
  auto session = authenticate(services, request);
  if (!session) return answer(session.error());
  auto body = json_object_body(request);
  if (!body) return answer(body.error());
  auto swarm = swarm_request(*body);
  if (!swarm) return answer(swarm.error());
  auto ticket = admit_model_request(services, session->user.id);
  if (!ticket) return answer(ticket.error());

  auto stream = response.start_event_stream();
  // The job outlives this handler, so it owns the request and the user id and shares the stream.
  // The ticket is not used inside, but being captured it is held for as long as the job exists.
  // services is only referenced and must outlive the job.
  const bool started = services.models.run_in_background(
      [&services, user_id = session->user.id, swarm = std::move(*swarm), stream, held = std::move(*ticket)] {
        run_swarm(services, user_id, swarm, stream);
      });
  if (started) return;
  // No job will write to the stream, so it is dropped before the ordinary 503 reply is put in the
  // response.
  response.stream.reset();
  answer(error_reply(503, "El servicio está ocupado. Inténtalo de nuevo en un momento."));
}

}  // namespace

// The handler keeps a reference to services, which must live as long as the server does.
void add_swarm_routes(http::Server& server, Services& services) {
  server.Post("/api/swarm/execute",
              [&services](const http::Request& r, http::Response& response) { execute_swarm(services, r, response); },
              kMaxSwarmBodyBytes);
}

}  // namespace companion

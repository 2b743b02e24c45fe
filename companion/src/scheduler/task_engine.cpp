/*
 * Carries out one run of a scheduled task as a single chat completion. The task's agent type picks
 * a role, its description becomes the prompt, and the default provider is looked up on each run,
 * so changed settings apply from the next one. Usage is recorded for the task's user only after a
 * successful answer.
 */
#include "scheduler/task_engine.h"

#include <array>
#include <utility>

#include "admin/token_usage.h"
#include "ai/chat_completion.h"
#include "ai/swarm_plan.h"
#include "provider_settings.h"

namespace companion {
namespace {

constexpr int kAnswerMaxTokens = 4000;

struct Specialist {
  const char* name;
  const char* role;
};

// The specialists the interface offers; any other name still runs, as a general agent.
constexpr std::array<Specialist, 5> kSpecialists = {{
    {"Alpha-Codex", "ingeniero de software que escribe y revisa código"},
    {"React-Ninja", "especialista en interfaces web con React"},
    {"Data-Mind", "analista de datos que resume cifras y tendencias"},
    {"PPT-Vision", "autor de presentaciones claras y bien estructuradas"},
    {"Sec-Guard", "auditor de seguridad que busca riesgos y propone remedios"},
}};

// Names must match exactly, upper and lower case included. An unknown name is kept, with the
// general role.
SwarmAgent specialist(const std::string& name) {
  SwarmAgent agent{.name = name, .role = "agente autónomo", .description = "", .color = ""};
  for (const auto& known : kSpecialists)
    if (name == known.name) agent.role = known.role;
  agent.description = "Trabajas solo, como tarea programada: nadie puede responder preguntas, entrega el resultado completo.";
  return agent;
}

}  // namespace

TaskRunOutcome SwarmTaskEngine::run(const TaskRunRequest& request, const std::function<bool()>& keep_going) {
  const DefaultProvider provider = default_provider(services_);
  const ModelTarget target{provider.provider, provider.base_url, provider.model, provider.api_key};
  const auto messages = agent_request(specialist(request.agent_type), request.description, request.description, {});
  // Two things can end the call early: the scheduler cancelling this run, or the model service
  // stopping.
  auto answer = complete_chat(target, messages, kAnswerMaxTokens, services_.models.limits(),
                              [this, &keep_going] { return keep_going() && !services_.models.stopping(); });
  if (!answer) return {.ok = false, .output = "", .tokens_used = std::nullopt, .error = answer.error().message};
  record_token_usage(services_, request.user_id, provider.provider, answer->usage);
  TaskRunOutcome outcome{.ok = true, .output = std::move(answer->content), .tokens_used = std::nullopt, .error = ""};
  // Estimated figures go into the usage record above but not into the run: 1200 in and 300 out
  // give 1500 when the provider reported them, and nothing when they were estimated.
  if (!answer->usage.estimated) outcome.tokens_used = answer->usage.in + answer->usage.out;
  return outcome;
}

}  // namespace companion

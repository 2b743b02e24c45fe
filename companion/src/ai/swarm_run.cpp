/*
 * Carries out one swarm request from the first line to the closing summary, writing each step to
 * the client's event stream. SwarmRun reads the provider, asks the model for a plan when there are
 * two or more agents, lets a few threads take agents as they become ready, and then reports who
 * finished. The threads share the states and outputs under one mutex and wait on one condition
 * variable. A failed agent or a closed stream keeps further agents from starting, yet the run
 * still ends through finish, which closes the stream.
 */
#include "ai/swarm_run.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "provider_settings.h"

namespace companion {
namespace {

constexpr const char* kOrchestrator = "Orquestador";
constexpr const char* kOrchestratorColor = "#a78bfa";
constexpr const char* kSystem = "Sistema";
constexpr const char* kSystemColor = "#f87171";
constexpr int kPlanMaxTokens = 800;
constexpr int kAgentMaxTokens = 1200;
// Counts the thread that called run as well as its helpers.
constexpr size_t kMaxParallelAgents = 4;

// One server-sent event. The JSON is dumped without indentation and escapes line breaks in the
// message, so the blank line at the end is the only one. Invalid UTF-8 is replaced, where the
// default handler would throw.
std::string event(const std::string& agent, const std::string& msg, const std::string& color, bool done) {
  kelt::Json line = {{"agent", agent}, {"msg", msg}};
  if (!color.empty()) line["color"] = color;
  line["isDone"] = done;
  return "data: " + line.dump(-1, ' ', false, kelt::Json::error_handler_t::replace) + "\n\n";
}

// "A", "A y B", "A, B y C".
std::string joined_names(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " y " : ", ";
    text += names[i];
  }
  return text;
}

// Good for a single run. plan_, target_ and provider_ are set before the helper threads start and
// only read afterwards, so they need no lock; states_, outputs_ and halted_ change under mutex_
// while threads run.
class SwarmRun {
 public:
  SwarmRun(Services& services, std::int64_t user_id, const SwarmRequest& request,
           std::shared_ptr<kelt::http::EventStream> stream)
      : services_(services),
        user_id_(user_id),
        request_(request),
        stream_(std::move(stream)),
        states_(request.agents.size(), AgentState::waiting),
        outputs_(request.agents.size()) {}

  void run() {
    const auto& agents = request_.agents;
    std::vector<std::string> names;
    for (const auto& agent : agents) names.push_back(agent.name);
    say(kOrchestrator,
        agents.size() == 1 ? "Delegando el objetivo en " + agents[0].name + "."
                           : "Planificando cómo repartir el objetivo entre " + joined_names(names) + ".",
        kOrchestratorColor);
    // Read once, so the plan and all agents use the same provider and model even if the settings
    // change during the run.
    const DefaultProvider provider = default_provider(services_);
    provider_ = provider.provider;
    target_ = {provider.provider, provider.base_url, provider.model, provider.api_key};
    // A lone agent gets the whole objective, which saves a model call for planning.
    if (agents.size() == 1) {
      plan_ = whole_objective_plan(request_.task, 1);
    } else if (!make_plan()) {
      // No output exists yet, so the summary lists every agent as unfinished.
      return finish();
    }
    run_agents();
    finish();
  }

 private:
  // Whether a model call may still start or go on.
  bool live() const { return stream_->open() && !services_.models.stopping(); }

  void say(const std::string& agent, const std::string& msg, const std::string& color, bool done = false) {
    // Agents on different threads write here without holding mutex_, so the stream must accept
    // concurrent writes.
    stream_->write(event(agent, msg, color, done));
  }

  ChatResult ask(const std::vector<ChatMessage>& messages, int max_tokens) {
    // live is handed over as a callback so that a call under way can also be given up, not just
    // the next one.
    auto answer = complete_chat(target_, messages, max_tokens, services_.models.limits(), [this] { return live(); });
    if (answer) record_token_usage(services_, user_id_, provider_, answer->usage);
    return answer;
  }

  bool make_plan() {
    if (!live()) return false;
    auto answer = ask(plan_request(request_.task, request_.agents), kPlanMaxTokens);
    if (!answer) {
      say(kSystem, "❌ " + answer.error().message, kSystemColor);
      return false;
    }
    plan_ = parse_plan(answer->content, request_.task, request_.agents);
    say(kOrchestrator, describe_plan(plan_, request_.agents), kOrchestratorColor);
    return true;
  }

  void run_agents() {
    // One agent gives 0 helpers, three give 2 and sixteen give 3. An empty list would wrap around
    // below zero, so there must be at least one agent.
    const size_t helpers = std::min(kMaxParallelAgents, request_.agents.size()) - 1;
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < helpers; ++i) {
      try {
        threads.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // fewer helpers only make the run slower
      }
    }
    // This thread works too, so the run goes on even when no helper could be started.
    work();
    // finish reads outputs_ without the lock, so every helper must have ended first.
    for (auto& thread : threads) thread.join();
  }

  // Takes ready agents one at a time until none is left to start or the run has stopped.
  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      std::optional<size_t> next;
      // Wakes with next set when an agent can start, and with next empty when the run has halted
      // or nobody is waiting any more. In the latter case others may still be running, but they
      // leave nothing to take.
      changed_.wait(lock, [this, &next] {
        if (halted_ || std::ranges::find(states_, AgentState::waiting) == states_.end()) return true;
        const auto ready = ready_agents(plan_, states_);
        if (!ready.empty()) next = ready.front();
        return next.has_value();
      });
      if (!next) return;
      const size_t index = *next;
      // Marked before the lock is released, so no other thread takes the same agent and
      // ready_agents sees that something is running.
      states_[index] = AgentState::running;
      std::vector<FinishedWork> inputs;
      for (size_t before : plan_.assignments[index].after) {
        // When a cycle was broken, a dependency may not have run yet; the agent then starts
        // without that input.
        if (outputs_[before]) inputs.push_back({request_.agents[before].name, *outputs_[before]});
      }
      // The model call can take minutes, and holding the lock would make the agents run one after
      // another.
      lock.unlock();
      auto output = run_agent(index, inputs);
      lock.lock();
      // A failed agent also counts as finished, but halted_ is set under the same lock, so no
      // thread can start a dependent in between.
      states_[index] = AgentState::finished;
      if (output) {
        outputs_[index] = std::move(output);
      } else {
        halted_ = true;
      }
      // One finished agent may free several others, and the last one or a failure must let every
      // waiting thread leave.
      changed_.notify_all();
    }
  }

  // The agent's answer, or nothing when it failed or the run must stop.
  std::optional<std::string> run_agent(size_t index, const std::vector<FinishedWork>& inputs) {
    const SwarmAgent& agent = request_.agents[index];
    // Ends without a message, since the client has gone or the service is stopping.
    if (!live()) return std::nullopt;
    auto answer = ask(agent_request(agent, request_.task, plan_.assignments[index].subtask, inputs), kAgentMaxTokens);
    if (!answer) {
      // The other agents already running still complete their calls; only new starts are held
      // back.
      say(agent.name, "❌ " + answer.error().message, agent.color);
      return std::nullopt;
    }
    say(agent.name, answer->content, agent.color);
    return std::move(answer->content);
  }

  // Runs before any helper starts or after all have been joined. Its line is the only one with
  // isDone set, and nothing may be written after the close.
  void finish() {
    std::vector<std::string> done;
    std::vector<std::string> missing;
    for (size_t i = 0; i < request_.agents.size(); ++i)
      (outputs_[i] ? done : missing).push_back(request_.agents[i].name);
    std::string summary;
    if (missing.empty()) {
      summary = "Listo: " + std::string(done.size() == 1 ? "terminó " : "terminaron ") + joined_names(done) + ".";
    } else {
      summary = "El equipo se detuvo. ";
      summary += done.empty() ? "Ningún agente terminó su parte." : "Terminaron: " + joined_names(done) + ".";
      summary += " Sin terminar: " + joined_names(missing) + ".";
    }
    say(kOrchestrator, summary, kOrchestratorColor, true);
    stream_->close();
  }

  Services& services_;
  const std::int64_t user_id_;
  // Only a reference: the caller must keep the request alive until run returns.
  const SwarmRequest& request_;
  const std::shared_ptr<kelt::http::EventStream> stream_;
  std::string provider_;
  ModelTarget target_;
  SwarmPlan plan_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<AgentState> states_;
  // Filled only on success, which is how finish tells done from missing.
  std::vector<std::optional<std::string>> outputs_;
  bool halted_ = false;
};

}  // namespace

// Blocks until the whole run is over, so it belongs on a background thread.
void run_swarm(Services& services, std::int64_t user_id, const SwarmRequest& request,
               const std::shared_ptr<kelt::http::EventStream>& stream) {
  SwarmRun(services, user_id, request, stream).run();
}

}  // namespace companion

/*
 * Builds the prompts for the orchestrator and the agents, reads the orchestrator's answer into a
 * plan and works out who may start. Agents are known by their position in the list, so plan,
 * states and agents must keep the same order and length. parse_plan starts from the
 * whole-objective plan and overwrites only what the answer clearly gives, which leaves a workable
 * plan even for an unreadable answer. Nothing here keeps state between calls; the caller holds the
 * agents' states and passes them to ready_agents each time.
 */
#include "ai/swarm_plan.h"

#include <algorithm>
#include <optional>

#include "common/bounded_json.h"
#include "plain_text.h"

namespace companion {
namespace {

// What one agent's output may add to the prompt of an agent that waited for it.
constexpr size_t kMaxInputChars = 8000;
// Bounds what the model's plan can add to each agent's prompt.
constexpr size_t kMaxSubtaskChars = 4000;

// The places a JSON plan may hide in a model's answer: the whole text, each fenced block,
// and the span from the first opening bracket to the last closing one.
std::vector<std::string_view> json_candidates(std::string_view text) {
  // The candidates are views into the text, so they are valid only as long as it is.
  std::vector<std::string_view> candidates{text};
  for (size_t open = text.find("```"); open != std::string_view::npos;) {
    // Skips the rest of the opening fence line, such as a "json" tag. A fence without a line end
    // or a closing fence ends the search.
    const size_t line_end = text.find('\n', open + 3);
    if (line_end == std::string_view::npos) break;
    const size_t close = text.find("```", line_end);
    if (close == std::string_view::npos) break;
    candidates.push_back(text.substr(line_end + 1, close - line_end - 1));
    open = text.find("```", close + 3);
  }
  // Both spans are needed. For "Plan: [{"agent":"A"}] ok" the braces give a single object without
  // "assignments", which is passed over, and the brackets then give the list.
  for (auto [first, last] : {std::pair{'{', '}'}, std::pair{'[', ']'}}) {
    const size_t from = text.find(first);
    const size_t to = text.rfind(last);
    if (from != std::string_view::npos && to != std::string_view::npos && to > from)
      candidates.push_back(text.substr(from, to - from + 1));
  }
  return candidates;
}

// The first candidate that yields a list wins, be it a bare array or the "assignments" array of an
// object. The depth and value limits bound the work spent on an answer the model wrote; one that
// breaks them is skipped like any other unreadable text.
std::optional<kelt::Json> assignment_list(std::string_view answer) {
  for (std::string_view candidate : json_candidates(answer)) {
    auto parsed = kelt::parse_bounded_json(candidate, {.max_depth = 16, .max_values = 10'000});
    if (!parsed) continue;
    if (parsed->is_array()) return std::move(*parsed);
    if (parsed->is_object()) {
      const auto found = parsed->find("assignments");
      if (found != parsed->end() && found->is_array()) return std::move(*found);
    }
  }
  return std::nullopt;
}

// A missing field and one that is not a string both read as "", so a sloppy item does not throw.
std::string text_of(const kelt::Json& item, const char* key) {
  const auto found = item.find(key);
  return found != item.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The agent a name from the model stands for, ignoring case and spacing; agents already
// matched are passed over so that two agents with one name can both be given work.
std::optional<size_t> agent_named(std::string_view name, const std::vector<SwarmAgent>& agents,
                                  const std::vector<bool>& taken = {}) {
  // A name with nothing left after loose_key matches nobody, not even an agent whose own name
  // reduces to nothing.
  const std::string key = loose_key(name);
  if (key.empty()) return std::nullopt;
  for (size_t i = 0; i < agents.size(); ++i) {
    if ((taken.empty() || !taken[i]) && loose_key(agents[i].name) == key) return i;
  }
  return std::nullopt;
}

// Accepts "after" as one name or as a list; other types, null included, give no names, and list
// entries that are not strings are skipped.
std::vector<std::string> names_in(const kelt::Json& after) {
  std::vector<std::string> names;
  if (after.is_string()) names.push_back(after.get<std::string>());
  if (after.is_array()) {
    for (const auto& name : after) {
      if (name.is_string()) names.push_back(name.get<std::string>());
    }
  }
  return names;
}

}  // namespace

// understood stays false here, so describe_plan would report an unreadable answer. A caller that
// picks this plan on purpose should not describe it.
SwarmPlan whole_objective_plan(const std::string& task, size_t agent_count) {
  return {std::vector<Assignment>(agent_count, Assignment{task, {}}), false};
}

std::vector<ChatMessage> plan_request(const std::string& task, const std::vector<SwarmAgent>& agents) {
  std::string system =
      "Eres el orquestador de un equipo de agentes de IA. Reparte el objetivo entre los agentes según su rol: "
      "a cada uno una subtarea concreta. Si un agente necesita el resultado de otro, pon en \"after\" los nombres "
      "de esos agentes; los que no dependen de nadie trabajan a la vez, así que no añadas dependencias innecesarias. "
      "Usa los nombres tal como aparecen. Responde solo con JSON, sin texto alrededor, con esta forma:\n"
      "{\"assignments\":[{\"agent\":\"nombre\",\"subtask\":\"texto\",\"after\":[\"nombre\"]}]}";
  std::string user = "Objetivo:\n" + task + "\n\nAgentes:";
  // Names go in unchanged because the answer is matched against them, while role and description
  // pass through one_line to keep the list readable.
  for (const auto& agent : agents) {
    user += "\n- " + agent.name;
    if (!agent.role.empty()) user += " (rol: " + one_line(agent.role) + ")";
    if (!agent.description.empty()) user += ": " + one_line(agent.description);
  }
  return {{"system", std::move(system)}, {"user", std::move(user)}};
}

SwarmPlan parse_plan(std::string_view answer, const std::string& task, const std::vector<SwarmAgent>& agents) {
  // Every agent starts with the full objective and no dependencies, and keeps that unless an item
  // below names it.
  SwarmPlan plan = whole_objective_plan(task, agents.size());
  const auto list = assignment_list(answer);
  if (!list) return plan;
  std::vector<bool> assigned(agents.size(), false);
  for (const auto& item : *list) {
    if (!item.is_object()) continue;
    // Agents already given work are skipped, so with two called "Ana" the first item goes to the
    // first and the second item to the other. A further "Ana" item finds nobody and is ignored.
    const auto who = agent_named(text_of(item, "agent"), agents, assigned);
    if (!who) continue;
    assigned[*who] = true;
    // One matched item is enough to count the plan as understood.
    plan.understood = true;
    Assignment& assignment = plan.assignments[*who];
    // A blank subtask leaves the whole objective in place.
    if (const std::string subtask = text_of(item, "subtask"); !one_line(subtask).empty())
      assignment.subtask = cut_chars(subtask, kMaxSubtaskChars);
    for (const auto& name : names_in(item.value("after", kelt::Json()))) {
      // The assigned list is not passed here, since an agent may wait for one that already has its
      // work.
      const auto before = agent_named(name, agents);
      // An agent waiting for itself could never become ready by the normal rule, and a repeated
      // name would add the same output twice. Longer cycles stay in the plan and are broken by
      // ready_agents.
      if (before && *before != *who && std::ranges::find(assignment.after, *before) == assignment.after.end())
        assignment.after.push_back(*before);
    }
  }
  return plan;
}

// Needs an assignment for every agent. A line reads like "• Ana: subtask (después de Luis, Eva)".
std::string describe_plan(const SwarmPlan& plan, const std::vector<SwarmAgent>& agents) {
  std::string text = plan.understood ? "Plan del equipo:"
                                     : "No pude leer un plan en la respuesta del modelo: cada agente trabaja el objetivo completo.";
  for (size_t i = 0; i < agents.size(); ++i) {
    const Assignment& assignment = plan.assignments[i];
    text += "\n• " + agents[i].name + ": " + one_line(assignment.subtask);
    if (assignment.after.empty()) continue;
    text += " (después de ";
    for (size_t k = 0; k < assignment.after.size(); ++k) text += (k ? ", " : "") + agents[assignment.after[k]].name;
    text += ")";
  }
  return text;
}

std::vector<size_t> ready_agents(const SwarmPlan& plan, const std::vector<AgentState>& states) {
  std::vector<size_t> ready;
  bool running = false;
  std::optional<size_t> first_waiting;
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i] == AgentState::running) running = true;
    if (states[i] != AgentState::waiting) continue;
    if (!first_waiting) first_waiting = i;
    const auto& after = plan.assignments[i].after;
    // With agent 0 after 1, 1 after 2 and only 2 finished, the result is {1}. An empty dependency
    // list passes at once.
    if (std::ranges::all_of(after, [&states](size_t k) { return states[k] == AgentState::finished; })) ready.push_back(i);
  }
  // If 0 and 1 wait for each other, 0 is let go first and 1 becomes ready when it finishes. While
  // something runs, the empty result stands, because its end may still free a waiting agent.
  if (ready.empty() && !running && first_waiting) ready.push_back(*first_waiting);
  return ready;
}

std::vector<ChatMessage> agent_request(const SwarmAgent& agent, const std::string& task, const std::string& subtask,
                                       const std::vector<FinishedWork>& inputs) {
  std::string system = "Eres " + agent.name;
  if (!agent.role.empty()) system += ", " + one_line(agent.role);
  system += ".";
  if (!agent.description.empty()) system += "\n" + agent.description;
  system +=
      "\nTrabajas en un equipo de agentes coordinado por un orquestador. Resuelve tu parte de forma concreta y "
      "completa, en el idioma del objetivo.";
  std::string user = "Objetivo del equipo:\n" + task + "\n\nTu parte:\n" + subtask;
  if (!inputs.empty()) {
    user += "\n\nResultados de los agentes de los que dependes:";
    // Each input is cut on its own, so one long output does not crowd out the others.
    for (const auto& input : inputs) user += "\n\n## " + input.agent + "\n" + cut_chars(input.output, kMaxInputChars);
  }
  return {{"system", std::move(system)}, {"user", std::move(user)}};
}

}  // namespace companion

#pragma once
// The swarm's plan: how the orchestrator asks a model to split an objective among the chosen
// agents, how its answer is read, and in which order the agents may then work.
#include <string>
#include <string_view>
#include <vector>

#include "ai/chat_completion.h"

namespace companion {

struct SwarmAgent {
  std::string name;
  std::string role;
  std::string description;
  std::string color;
};

struct Assignment {
  std::string subtask;
  std::vector<size_t> after;  // agents (by position) whose outputs this one needs first
};

struct SwarmPlan {
  std::vector<Assignment> assignments;  // one per agent, in the agents' order
  bool understood = false;              // false: the model's answer was no usable plan
};

// Every agent on the whole objective, nobody waiting for anybody.
SwarmPlan whole_objective_plan(const std::string& task, size_t agent_count);

// The orchestrator's request: answer {"assignments":[{agent, subtask, after}]} as JSON.
std::vector<ChatMessage> plan_request(const std::string& task, const std::vector<SwarmAgent>& agents);

// Reads the model's plan leniently: the JSON may sit in a code fence or among prose, agents
// it names that were not chosen are ignored, and a chosen agent it leaves out (or all of
// them, when nothing can be read) gets the whole objective with no dependencies.
SwarmPlan parse_plan(std::string_view answer, const std::string& task, const std::vector<SwarmAgent>& agents);

// The plan as one line per agent, for the user to read.
std::string describe_plan(const SwarmPlan& plan, const std::vector<SwarmAgent>& agents);

enum class AgentState { waiting, running, finished };

// The agents that may start now, in listed order: those waiting whose dependencies have all
// finished. When none can although some wait and none runs (the plan has a cycle), the first
// waiting one, so the run always moves on.
std::vector<size_t> ready_agents(const SwarmPlan& plan, const std::vector<AgentState>& states);

// An agent's own instructions: the system message from its persona and the user message
// with the objective, its part of it and what the agents it waited for produced.
struct FinishedWork {
  std::string agent;
  std::string output;
};
std::vector<ChatMessage> agent_request(const SwarmAgent& agent, const std::string& task, const std::string& subtask,
                                       const std::vector<FinishedWork>& inputs);

}  // namespace companion

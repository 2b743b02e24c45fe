// The swarm: how the orchestrator's plan is read and ordered, and whole runs streamed by the
// real service against the scripted model server.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "ai/swarm_plan.h"
#include "model_server_harness.h"
#include "service_harness.h"
#include "stream_reader.h"

namespace companion::testing {
namespace {

// ---- The plan, as read from a model's answer ----

const std::vector<SwarmAgent> kTrio = {{"Ana", "Investigadora", "", "#00f5d4"},
                                       {"Bruno", "Redactor", "", "#f15bb5"},
                                       {"Carla", "Revisora", "", ""}};
// Also the subtask an agent is expected to get when the plan gives it none.
const std::string kObjective = "Escribir un informe sobre energía solar";

// The agents that would start together, wave after wave, if each wave finished at once.
std::vector<std::vector<size_t>> waves(const SwarmPlan& plan) {
  // Each round asks ready_agents() who may start and marks them finished at once. With Bruno after
  // Ana and the others free, round one gives {0, 2} and round two {1}.
  std::vector<AgentState> states(plan.assignments.size(), AgentState::waiting);
  std::vector<std::vector<size_t>> result;
  while (std::ranges::find(states, AgentState::waiting) != states.end()) {
    const auto ready = ready_agents(plan, states);
    // Keeps the loop from running forever if nobody is ready while agents still wait; the
    // shortened result then fails the comparison in the test.
    if (ready.empty()) break;
    for (size_t i : ready) states[i] = AgentState::finished;
    result.push_back(ready);
  }
  return result;
}

TEST(SwarmPlan, ReadsWhatTheModelMeantAndOrdersTheAgents) {
  // Ana's "after" is empty and Carla has none, which must mean the same: both start in the first
  // wave.
  const std::string split =
      R"({"assignments":[{"agent":"Ana","subtask":"Reunir datos","after":[]},)"
      R"({"agent":"Bruno","subtask":"Redactar","after":["Ana"]},{"agent":"Carla","subtask":"Revisar fuentes"}]})";
  const std::string whole = kObjective;
  const struct {
    const char* what;
    std::string answer;
    // False only when no list of assignments could be read. The last case is a bare list with one
    // weak entry and still counts as understood.
    bool understood;
    // In the order of kTrio, not of the answer. In the "unknown agents" case "  carla " is matched
    // despite spaces and case, so Carla gets "Revisar", Ana gets "Datos", and Bruno, whom the plan
    // leaves out, gets the whole objective.
    std::vector<std::string> subtasks;
    // Indexes into kTrio, wave by wave. Unknown names and an agent's own name in "after" hold
    // nobody back. In the full cycle nobody is free, so Ana, listed first, starts alone; that
    // frees Bruno, and then Carla. Beside a free agent, Ana goes first, then Bruno breaks the
    // cycle and Carla follows. That case also gives "after" as a plain string instead of a list.
    std::vector<std::vector<size_t>> order;
  } cases[] = {
      {"bare JSON", split, true, {"Reunir datos", "Redactar", "Revisar fuentes"}, {{0, 2}, {1}}},
      {"fenced with prose", "Claro, este es el plan:\n```json\n" + split + "\n```\nSuerte.", true,
       {"Reunir datos", "Redactar", "Revisar fuentes"}, {{0, 2}, {1}}},
      {"prose without a fence", "Plan propuesto: " + split + " Avísame si cambia algo.", true,
       {"Reunir datos", "Redactar", "Revisar fuentes"}, {{0, 2}, {1}}},
      {"unknown agents ignored, one left out",
       R"({"assignments":[{"agent":"Zoe","subtask":"Nada"},{"agent":"  carla ","subtask":"Revisar","after":["Zoe"]},)"
       R"({"agent":"Ana","subtask":"Datos","after":["Carla"]}]})",
       true, {"Datos", whole, "Revisar"}, {{1, 2}, {0}}},
      {"garbage", "No sé cómo repartir esto.", false, {whole, whole, whole}, {{0, 1, 2}}},
      {"assignments that are not a list", R"({"assignments":"todos a la vez"})", false, {whole, whole, whole}, {{0, 1, 2}}},
      {"a cycle runs in listed order",
       R"({"assignments":[{"agent":"Ana","subtask":"a","after":["Carla"]},{"agent":"Bruno","subtask":"b","after":["Ana"]},)"
       R"({"agent":"Carla","subtask":"c","after":["Bruno"]}]})",
       true, {"a", "b", "c"}, {{0}, {1}, {2}}},
      {"a cycle beside a free agent",
       R"({"assignments":[{"agent":"Ana","subtask":"a"},{"agent":"Bruno","subtask":"b","after":["Carla"]},)"
       R"({"agent":"Carla","subtask":"c","after":"Bruno"}]})",
       true, {"a", "b", "c"}, {{0}, {1}, {2}}},
      {"a bare list, self-dependency and empty subtask", R"([{"agent":"Bruno","subtask":" ","after":["Bruno"]}])", true,
       {whole, whole, whole}, {{0, 1, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SwarmPlan plan = parse_plan(c.answer, kObjective, kTrio);
    EXPECT_EQ(plan.understood, c.understood);
    // Every agent of the team has an assignment, whatever the answer said. It must be an ASSERT,
    // as the loop below indexes by agent.
    ASSERT_EQ(plan.assignments.size(), kTrio.size());
    for (size_t i = 0; i < kTrio.size(); ++i) EXPECT_EQ(plan.assignments[i].subtask, c.subtasks[i]) << kTrio[i].name;
    EXPECT_EQ(waves(plan), c.order);
  }
}

TEST(SwarmPlan, AnAgentStartsOnlyWhenWhatItNeedsHasFinished) {
  // Only Bruno is listed, without a subtask; Ana and Carla are left out and so depend on nobody.
  const SwarmPlan plan = parse_plan(R"({"assignments":[{"agent":"Bruno","after":["Ana","Carla"]}]})", kObjective, kTrio);
  using enum AgentState;
  const struct {
    std::vector<AgentState> states;
    // An empty list is right while someone is still running: the cycle rule applies only when
    // nobody is running and nobody is free. In the last row Ana runs, so Bruno waits although
    // Carla has finished.
    std::vector<size_t> ready;
  } cases[] = {
      {{waiting, waiting, waiting}, {0, 2}},
      {{finished, waiting, running}, {}},  // Carla still runs: Bruno waits, no cycle to break
      {{finished, waiting, finished}, {1}},
      {{running, waiting, finished}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ready_agents(plan, c.states), c.ready);
}

// ---- Whole runs ----

std::vector<Json> events_of(const StreamRead& read) {
  std::vector<Json> events;
  size_t at = 0;
  while (at < read.body.size()) {
    // A blank line ends each event. If the last one has none, the rest of the text is taken as a
    // block.
    const size_t end = read.body.find("\n\n", at);
    const std::string block = read.body.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? read.body.size() : end + 2;
    if (block.starts_with(":")) continue;  // keep-alive comment
    // Each event must be a single "data: " line; an event spread over several lines fails here.
    EXPECT_TRUE(block.starts_with("data: ") && block.find('\n') == std::string::npos) << block;
    // Skips the 6 characters of "data: ". A line that is not JSON becomes a discarded value
    // instead of an exception.
    events.push_back(Json::parse(block.substr(6), nullptr, false));
  }
  return events;
}

size_t done_count(const std::vector<Json>& events) {
  // An event without "isDone" counts as not done.
  return std::ranges::count_if(events, [](const Json& e) { return e.value("isDone", false); });
}

// The stream ends with exactly one isDone line, and it is the last.
void expect_one_closing_line(const std::vector<Json>& events) {
  // Guards the back() calls below. A failed ASSERT leaves only this helper, and the calling test
  // goes on.
  ASSERT_FALSE(events.empty());
  // One closing line in all, and the last event is one, so none can come earlier.
  EXPECT_EQ(done_count(events), 1u);
  EXPECT_TRUE(events.back().value("isDone", false)) << events.back().dump();
  EXPECT_EQ(events.back()["agent"], "Orquestador");
}

Json agent_json(const std::string& name, const std::string& role, const std::string& color,
                const std::string& description = "") {
  return {{"id", name}, {"name", name}, {"role", role}, {"color", color}, {"description", description}};
}

std::string message_text(const Json& request, const std::string& role) {
  // Takes the first message with that role, or "" if there is none.
  for (const auto& m : request["body"]["messages"]) {
    if (m["role"] == role) return m["content"].get<std::string>();
  }
  return "";
}

// Starts a scripted model server and a real service for each test, with two accounts. The service
// is declared after the model server and the folder, so it is stopped before either of them goes
// away.
class SwarmTest : public ::testing::Test {
 protected:
  ModelServer models;
  TempDir dir;
  // Optional because constructing a Service starts the process, which is left to SetUp().
  std::optional<Service> service;
  std::string ceo;
  std::string user;

  void SetUp() override {
    service.emplace(dir.path() / "data");
    // Has to be the first sign-up: the first account becomes the CEO, whose token is needed to
    // change the settings below.
    ceo = service->sign_up("ceo@example.com");
    user = service->sign_up("ana@example.com");
    models.set_models("ollama", Json::array({"llama3"}));
    // Points the service at the scripted server, so runs that keep this default make their model
    // calls there.
    set_default("ollama", models.url());
  }

  void set_default(const std::string& provider, const std::string& base) {
    auto saved = service->put("/api/ceo-settings",
                              {{"defaultProvider", {{"provider", provider}, {"baseUrl", base}, {"model", "llama3"}, {"apiKey", ""}}}},
                              ceo);
    // Stops only this helper; the test that called it continues, marked as failed.
    ASSERT_EQ(saved.status, 200) << saved.text;
  }

  // Runs as the ordinary user, not as the CEO.
  StreamRead execute(const Json& body, size_t hang_up_after_bytes = 0) {
    return read_stream(service->port(), "/api/swarm/execute", user, body, hang_up_after_bytes);
  }
};

TEST_F(SwarmTest, ATeamFollowsThePlanAndAnAgentGetsTheOutputItWaitedFor) {
  const Json plan = {{"assignments",
                      {{{"agent", "Ana"}, {"subtask", "Reunir datos de costes"}, {"after", Json::array()}},
                       {{"agent", "Bruno"}, {"subtask", "Redactar el informe"}, {"after", {"Ana"}}},
                       {{"agent", "Carla"}, {"subtask", "Revisar las fuentes"}, {"after", Json::array()}}}}};
  // Answers are handed out in the order of the calls. The first is the plan, wrapped in a fence as
  // models often do. Ana and Carla start together, so which of them gets "salida uno" is not
  // fixed; the checks below look up who said what instead of assuming it.
  models.script_all("ollama.chat", Json::array({{{"content", "```json\n" + plan.dump() + "\n```"}},
                                                {{"content", "salida uno"}},
                                                {{"content", "salida dos"}},
                                                {{"content", "salida tres"}}}));
  const Json body = {{"task", kObjective},
                     {"agents",
                      {agent_json("Ana", "Investigadora", "#00f5d4"), agent_json("Bruno", "Redactor", "#f15bb5"),
                       agent_json("Carla", "Revisora", "rgb(155, 93, 229)", "Exigente con las cifras")}}};
  const auto read = execute(body);
  ASSERT_EQ(read.status, 200) << read.head << read.body;
  EXPECT_NE(read.head.find("text/event-stream"), std::string::npos);
  const auto events = events_of(read);
  // Opening line, plan, three agent answers and closing line.
  ASSERT_EQ(events.size(), 6u) << read.body;
  expect_one_closing_line(events);
  EXPECT_EQ(events[0]["agent"], "Orquestador");
  EXPECT_EQ(events[0]["color"], "#a78bfa");
  EXPECT_EQ(events[1]["agent"], "Orquestador");
  for (const char* subtask : {"Reunir datos de costes", "Redactar el informe", "Revisar las fuentes"})
    EXPECT_NE(events[1].value("msg", "").find(subtask), std::string::npos) << subtask;

  // The three answers, each under its agent's name and colour; Bruno only after Ana.
  std::map<std::string, size_t> position;
  std::map<std::string, std::string> said;
  // Events 2 to 4 are the agents' answers, in whatever order they finished.
  for (size_t i = 2; i < 5; ++i) {
    const auto agent = events[i]["agent"].get<std::string>();
    position[agent] = i;
    said[agent] = events[i]["msg"].get<std::string>();
    EXPECT_FALSE(events[i].value("isDone", false));
  }
  // Three different names, so no agent answered twice; it also keeps the lookups with [] below
  // from adding entries.
  ASSERT_EQ(position.size(), 3u) << read.body;
  // Only this order is certain; Carla may come before, between or after them.
  EXPECT_LT(position["Ana"], position["Bruno"]);
  EXPECT_EQ(events[position["Ana"]]["color"], "#00f5d4");
  EXPECT_EQ(events[position["Carla"]]["color"], "rgb(155, 93, 229)");

  const auto sent = models.requests("ollama.chat");
  ASSERT_EQ(sent.size(), 4u);
  // The plan call comes first and has its own output limit of 800; the agents' calls below get
  // 1200.
  EXPECT_EQ(sent[0]["body"]["options"]["num_predict"], 800);
  for (const char* name : {"Ana", "Bruno", "Carla"}) EXPECT_NE(message_text(sent[0], "user").find(name), std::string::npos);
  std::map<std::string, Json> asked;  // each agent's request, found by its persona
  for (size_t i = 1; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i]["body"]["options"]["num_predict"], 1200);
    // Calls made at the same time arrive in any order, so each is matched to its agent by how its
    // system prompt begins.
    const std::string system = message_text(sent[i], "system");
    for (const char* name : {"Ana", "Bruno", "Carla"})
      if (system.starts_with("Eres " + std::string(name))) asked[name] = sent[i];
  }
  ASSERT_EQ(asked.size(), 3u);
  // The agent's description from the request has to reach its persona.
  EXPECT_NE(message_text(asked["Carla"], "system").find("Exigente con las cifras"), std::string::npos);
  const std::string bruno_prompt = message_text(asked["Bruno"], "user");
  EXPECT_NE(bruno_prompt.find("Redactar el informe"), std::string::npos);
  EXPECT_NE(bruno_prompt.find(kObjective), std::string::npos);
  // Bruno gets his subtask, the whole objective and Ana's output, since the plan put him after
  // her.
  EXPECT_NE(bruno_prompt.find(said["Ana"]), std::string::npos) << bruno_prompt;
  EXPECT_EQ(bruno_prompt.find(said["Carla"]), std::string::npos) << "Bruno did not wait for Carla";
  // Carla started beside Ana, so nothing of Ana's output may be in her prompt.
  EXPECT_EQ(message_text(asked["Carla"], "user").find(said["Ana"]), std::string::npos);

  const auto usage = query_database(service->data_dir(), "SELECT provider, requests FROM token_usage");
  ASSERT_EQ(usage.size(), 1u);
  // One plan call and three agent calls, summed in a single row; the query helper returns numbers
  // as text.
  EXPECT_EQ(usage[0], (std::vector<std::string>{"ollama", "4"}));
}

TEST_F(SwarmTest, ASingleDelegatedAgentAnswersWithoutAPlan) {
  models.script("ollama.chat", {{"content", "Hecho: tres ideas."}});
  const Json body = {{"task", "Dame tres ideas de nombres"},
                     {"agents", {agent_json("Sub-agente", "Ayudante", "#00f5d4", "Agente autónomo delegado por el CEO")}}};
  const auto events = events_of(execute(body));
  // Opening line, the agent's answer and the closing line; there is no plan event for a team of
  // one.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["agent"], "Orquestador");
  EXPECT_EQ(events[1]["agent"], "Sub-agente");
  EXPECT_EQ(events[1]["msg"], "Hecho: tres ideas.");
  EXPECT_EQ(events[1]["color"], "#00f5d4");
  expect_one_closing_line(events);

  const auto sent = models.requests("ollama.chat");
  // The agent's own call is the only one, so no model call was spent on planning.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(message_text(sent[0], "system").find("Agente autónomo delegado por el CEO"), std::string::npos);
  EXPECT_NE(message_text(sent[0], "user").find("Dame tres ideas de nombres"), std::string::npos);
}

TEST_F(SwarmTest, AProviderFailureIsOneLineAndTheRunStillCloses) {
  const Json one = Json::array({agent_json("Solo", "Ayudante", "#00f5d4")});
  // With three agents the plan call is the first to fail, and the failure must still be told once,
  // not once for each agent.
  const Json three = Json::array(
      {agent_json("Ana", "Investigadora", "#00f5d4"), agent_json("Bruno", "Redactor", "#f15bb5"), agent_json("Carla", "Revisora", "")});
  const struct {
    const char* provider;
    std::string base;
    Json agents;
    // Text the failure line has to contain, so the user learns what went wrong. The first two
    // cases name the provider that could not be reached; the third has no API key, and the line
    // says there is no provider.
    const char* named;
  } cases[] = {
      {"ollama", "http://127.0.0.1:9", one, "Ollama"},
      {"ollama", "http://127.0.0.1:9", three, "Ollama"},
      {"openai", "https://api.openai.com", three, "No hay proveedor"},
  };
  // The cases share one service, and each replaces the default provider set by the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.named) + ", " + std::to_string(c.agents.size()) + " agents");
    set_default(c.provider, c.base);
    const auto events = events_of(execute({{"task", "Algo"}, {"agents", c.agents}}));
    expect_one_closing_line(events);
    // Counts failure lines over the whole stream, not just at its end.
    const auto failures = std::ranges::count_if(events, [](const Json& e) { return e.value("msg", "").starts_with("❌ "); });
    EXPECT_EQ(failures, 1) << Json(events).dump();
    // Makes sure there is an event before the closing one, as the next line indexes it.
    ASSERT_GE(events.size(), 2u);
    const Json& failure = events[events.size() - 2];
    EXPECT_TRUE(failure.value("msg", "").starts_with("❌ ")) << failure.dump();
    EXPECT_NE(failure.value("msg", "").find(c.named), std::string::npos) << failure.dump();
  }
}

TEST_F(SwarmTest, BadRequestsAreRefusedBeforeAnyStream) {
  const Json agent = agent_json("Ana", "Investigadora", "#00f5d4");
  // Copies the valid agent and changes one field, so that field alone can be the reason for the
  // refusal.
  const auto with_agent = [&agent](const char* key, const Json& value) {
    Json changed = agent;
    changed[key] = value;
    return Json{{"task", "Algo"}, {"agents", {changed}}};
  };
  // The sizes lie just past the limits: 20001 characters of task, 101 of name, 2001 of role and a
  // team of 17. The accepted request at the end sits exactly at 20000 and 100.
  const struct {
    const char* why;
    Json body;
  } refused[] = {
      {"no task", {{"agents", {agent}}}},
      {"blank task", {{"task", "   "}, {"agents", {agent}}}},
      {"task too long", {{"task", std::string(20001, 'a')}, {"agents", {agent}}}},
      {"task not text", {{"task", 7}, {"agents", {agent}}}},
      {"no agents", {{"task", "Algo"}}},
      {"empty team", {{"task", "Algo"}, {"agents", Json::array()}}},
      {"seventeen agents", {{"task", "Algo"}, {"agents", Json(std::vector<Json>(17, agent))}}},
      {"agent not an object", {{"task", "Algo"}, {"agents", {"Ana"}}}},
      {"nameless agent", with_agent("name", "")},
      {"name too long", with_agent("name", std::string(101, 'n'))},
      {"role too long", with_agent("role", std::string(2001, 'r'))},
      {"description not text", with_agent("description", Json::array())},
      {"colour that is not one", with_agent("color", "red; background: url(x)")},
      {"colour too long", with_agent("color", "#" + std::string(30, 'a'))},
      {"a list instead of an object", Json::array({agent})},
  };
  for (const auto& c : refused) {
    const auto read = execute(c.body);
    EXPECT_EQ(read.status, 400) << c.why;
    // The refusal is a plain JSON answer, so the stream was never opened.
    EXPECT_NE(read.head.find("application/json"), std::string::npos) << c.why;
    EXPECT_TRUE(Json::parse(read.body, nullptr, false).contains("error")) << c.why << ": " << read.body;
  }
  // Sends the Authorization header with an empty token. The body is valid, so only the missing
  // session can cause the 401.
  EXPECT_EQ(read_stream(service->port(), "/api/swarm/execute", "", {{"task", "Algo"}, {"agents", {agent}}}).status, 401);
  // No refused request got as far as a model call.
  EXPECT_EQ(models.requests("ollama.chat").size(), 0u);

  // Limits count characters, not bytes.
  std::string wide_name;
  // "ñ" and "é" take two bytes each in UTF-8: the name is 100 characters but 200 bytes, the task
  // 20000 characters but 40000 bytes. Counted in bytes, both would be refused.
  for (int i = 0; i < 100; ++i) wide_name += "ñ";
  std::string wide_task;
  for (int i = 0; i < 20000; ++i) wide_task += "é";
  // Also shows that an empty role and an rgb() colour are accepted.
  const auto accepted = execute({{"task", wide_task}, {"agents", {agent_json(wide_name, "", "rgb(0, 245, 212)")}}});
  EXPECT_EQ(accepted.status, 200) << accepted.body;
  // No model answer is scripted for this run, so only the way the stream closes is checked, not
  // what was said.
  expect_one_closing_line(events_of(accepted));
}

TEST_F(SwarmTest, AClientThatHangsUpStopsTheRun) {
  // The plan is slow; a run that went on after the client left would ask three agents after it.
  models.script_all("ollama.chat", Json::array({{{"content", "{}"}, {"delayMs", 1500}},
                                                {{"content", "uno"}, {"repeat", true}}}));
  const Json body = {{"task", kObjective},
                     {"agents", {agent_json("Ana", "Investigadora", "#00f5d4"), agent_json("Bruno", "Redactor", "#f15bb5"),
                                 agent_json("Carla", "Revisora", "")}}};
  // Hangs up at the first body byte, which is expected while the plan call is still waiting out
  // its 1.5 seconds.
  const auto read = execute(body, 1);
  ASSERT_EQ(read.status, 200);
  // Well past the plan's delay, so a run that had gone on would have made its agents' calls by now
  // and they would be counted below.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  // Zero is fine too: the run may stop before the plan call is made.
  EXPECT_LE(models.requests("ollama.chat").size(), 1u) << "only the plan call was in flight";
  // The run ended and gave its ticket back: the account may run the whole limit again.
  models.script("ollama.chat", {{"content", "listo"}, {"repeat", true}});
  std::vector<std::thread> clients;
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<int> statuses(4);
  // `i` is captured by value, since the loop changes it while the threads run. Each client sends
  // one agent, so no plan is needed.
  for (size_t i = 0; i < statuses.size(); ++i)
    clients.emplace_back([&, i] { statuses[i] = execute({{"task", "Algo"}, {"agents", {body["agents"][0]}}}).status; });
  // All threads must be done before the statuses are read.
  for (auto& client : clients) client.join();
  // Had the abandoned run kept its ticket, one of the four would be refused.
  EXPECT_EQ(std::ranges::count(statuses, 200), 4);
}

}  // namespace
}  // namespace companion::testing

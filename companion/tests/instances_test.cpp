// Two real kelt-companion processes on one database, as a team runs them behind one address:
// what one instance records the other answers, a due task fires once across both, and an
// instance killed under writes loses nothing it acknowledged.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "model_server_harness.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

// Runs two service processes on one data folder and checks that sessions, chats, guess counts,
// scheduled tasks and memory extraction behave as if there were one. A test writes through one
// instance and reads through the other, or drives both and counts the effects. The scheduler and
// memory tests use a scripted model server, whose request count shows whether work was done twice.
// The kill test compares acknowledged writes with the rows in the database.
class Instances : public ::testing::Test {
 protected:
  TempDir dir;
  // Both on one data folder: the same database file and the same key files.
  Service first{dir.path() / "data"};
  Service second{dir.path() / "data"};
};

TEST_F(Instances, ASessionAndItsRecordsAreTheSameOnBoth) {
  const std::string token = first.sign_up("ana@example.com");
  const auto made = first.post("/api/chats", {{"firstMessage", "Plan de la semana"}}, token);
  ASSERT_EQ(made.status, 201) << made.text;
  const std::string id = made.body["_id"];

  const auto me = second.get("/api/auth/me", token);
  ASSERT_EQ(me.status, 200) << me.text;
  EXPECT_EQ(me.body["user"]["email"], "ana@example.com");
  const auto listed = second.get("/api/chats", token);
  ASSERT_EQ(listed.status, 200);
  ASSERT_EQ(listed.body.size(), 1u);
  EXPECT_EQ(listed.body[0]["_id"], id);

  const Json messages = Json::array({Json{{"role", "user"}, {"text", "Revisar el backlog"}}});
  ASSERT_EQ(second.put("/api/chats/" + id, {{"messages", messages}}, token).status, 200);
  EXPECT_EQ(first.get("/api/chats/" + id, token).body["messages"], messages);

  // A password reset on one instance ends the session on the other.
  ASSERT_EQ(second.post("/api/forgot-password", {{"email", "ana@example.com"}}).status, 200);
  // The code was requested from the second instance and is read through the first.
  const auto reset = second.post("/api/reset-password", {{"email", "ana@example.com"},
                                                         {"code", first.take_code("ana@example.com")},
                                                         {"newPassword", "otraClave99"}});
  ASSERT_EQ(reset.status, 200) << reset.text;
  EXPECT_EQ(first.get("/api/chats", token).status, 401);
  // The old token is dead by now, so a fresh login is needed; the chat must have survived the
  // reset.
  EXPECT_EQ(first.get("/api/chats", first.login("ana@example.com", "otraClave99")).body.size(), 1u);
}

TEST_F(Instances, OneClientsGuessesAreCountedAcrossBoth) {
  int answered = 0;
  Answer refused;
  for (int i = 0; i < 60 && refused.status == 0; ++i) {
    // Even numbers go to the first instance and odd ones to the second, with a new account name
    // each time so that the per-account allowance plays no part.
    Service& target = i % 2 ? second : first;
    auto answer = target.post("/api/login", {{"email", "probe" + std::to_string(i) + "@example.com"}, {"password", "mala12345"}});
    if (answer.status == 401) ++answered;
    else refused = answer;
  }
  EXPECT_EQ(refused.status, 429) << refused.text;
  EXPECT_LE(answered, 22) << "each instance would allow a burst of its own";
  // The two bounds pin one shared burst; separate counters would let about twice as many through.
  EXPECT_GE(answered, 19);
}

// Waits for the next whole minute of the real clock: up to a minute.
TEST_F(Instances, ADueTaskFiresOnceAcrossBoth) {
  ModelServer models;
  models.set_models("ollama", Json::array({"llama3"}));
  models.script("ollama.chat", {{"content", "Hecho."}});
  const std::string ceo = first.sign_up("ceo@example.com");
  ASSERT_EQ(first.put("/api/ceo-settings",
                      {{"defaultProvider", {{"provider", "ollama"}, {"baseUrl", models.url()}, {"model", "llama3"}, {"apiKey", ""}}}},
                      ceo)
                .status,
            200);
  const auto task = first.post("/api/tasks",
                               {{"name", "Resumen"}, {"description", "Resume el día."}, {"cronExpression", "* * * * *"},
                                {"agentType", "Data-Mind"}},
                               ceo);
  ASSERT_EQ(task.status, 201) << task.text;
  const std::string id = task.body["_id"];
  // Wakes the second instance's planner too, so both wait for the same minute.
  ASSERT_EQ(second.put("/api/tasks/" + id + "/toggle", {{"status", "active"}}, ceo).status, 200);

  Json runs;
  // 150 polls of half a second give 75 seconds, enough for the up to 60 until the minute plus the
  // run itself.
  for (int i = 0; i < 150; ++i) {
    runs = second.get("/api/tasks/" + id + "/runs", ceo).body;
    if (!runs.empty() && runs[0]["status"] != "running") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  // Both planners have had their chance at this minute; pausing keeps the next one away.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_EQ(first.put("/api/tasks/" + id + "/toggle", {{"status", "paused"}}, ceo).status, 200);
  // Read again after the pause, because a second run might have been recorded during the three
  // seconds.
  runs = first.get("/api/tasks/" + id + "/runs", ceo).body;
  ASSERT_EQ(runs.size(), 1u) << runs.dump() << first.log() << second.log();
  EXPECT_EQ(runs[0]["status"], "success") << runs.dump();
  // A duplicate could reach the model without recording a run, so the calls are counted too.
  EXPECT_EQ(models.requests("ollama.chat").size(), 1u);
}

TEST_F(Instances, KillingOneUnderWritesLosesNothingAcknowledged) {
  const std::string token = first.sign_up("ana@example.com");
  std::mutex mutex;
  std::vector<std::string> acknowledged;
  std::atomic<bool> killed{false}, done{false};
  std::atomic<int> served_after_kill{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 6; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; !done; ++i) {
        // Writers alternate between the instances and neighbours start on opposite ones, so both
        // are busy at the moment of the kill.
        Service& target = (w + i) % 2 ? second : first;
        if (&target == &first && killed) continue;
        // Read before the request is sent, so that a write begun before the kill is not counted as
        // served after it.
        const bool after_kill = killed;
        const auto answer =
            target.post("/api/chats", {{"firstMessage", "escritor " + std::to_string(w) + " nº " + std::to_string(i)}}, token);
        // A request without a success answer may or may not have been stored, so only a 2xx counts
        // as a promise: 201 / 100 is 2.
        if (answer.status / 100 != 2) continue;
        std::lock_guard lock(mutex);
        acknowledged.push_back(answer.body["_id"]);
        if (after_kill && &target == &second) ++served_after_kill;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // The kill comes before the flag, so writers are still sending to the first instance when it
  // dies.
  first.kill_hard();
  killed = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  done = true;
  for (auto& writer : writers) writer.join();

  EXPECT_GT(served_after_kill.load(), 0) << second.log();
  // With hardly any writes the check below would pass without proving anything.
  ASSERT_GT(acknowledged.size(), 20u);
  const auto stored = query_database(second.data_dir(), "SELECT id FROM chats");
  std::set<std::string> ids;
  for (const auto& row : stored) ids.insert(row.at(0));
  size_t missing = 0;
  // Checked in one direction only: a row may be committed whose answer was lost in the kill, so
  // extra ids are fine.
  for (const auto& id : acknowledged) missing += ids.contains(id) ? 0 : 1;
  EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged writes";
  EXPECT_EQ(second.get("/api/chats", token).body.size(), ids.size());
}

// Both instances sweep quiet chats every second; the model takes longer than that to answer.
TEST(InstancesMemory, AQuietChatIsReadByOneInstanceOnly) {
  TempDir dir;
  ModelServer models;
  Service first{dir.path() / "data", {"--memory-quiet-seconds", "1"}};
  Service second{dir.path() / "data", {"--memory-quiet-seconds", "1"}};
  const std::string ceo = first.sign_up("ceo@example.com");
  models.set_models("ollama", Json::array({"llama3"}));
  // The delay of 2.5 seconds spans more than one sweep, which gives the other instance a chance to
  // pick the same chat while the model is still busy with it.
  models.script("ollama.chat", {{"content", R"({"facts": ["Prefiere Rust"]})"}, {"delayMs", 2500}});
  ASSERT_EQ(second.put("/api/ceo-settings", {{"defaultProvider", {{"provider", "ollama"}, {"baseUrl", models.url()}, {"model", "llama3"}}}},
                       ceo)
                .status,
            200);
  const std::string id = first.post("/api/chats", {{"firstMessage", "Hola"}}, ceo).body["_id"];
  ASSERT_EQ(first.put("/api/chats/" + id, {{"messages", Json::array({Json{{"role", "user"}, {"text", "Escribo todo en Rust."}}})}}, ceo)
                .status,
            200);
  Json memories;
  // Waits up to ten seconds and stops at the first memory. A null Json counts as empty, so the
  // loop does start.
  for (int i = 0; i < 100 && memories.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    memories = second.get("/api/memory", ceo).body["memories"];
  }
  // A copy begun by the other instance would need up to 2.5 seconds more; three are enough for it
  // to show.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(models.requests("ollama.chat").size(), 1u);
  EXPECT_EQ(second.get("/api/memory", ceo).body["memories"].size(), 1u);
}

}  // namespace
}  // namespace companion::testing

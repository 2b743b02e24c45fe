// Scheduled tasks through the real service: schedules refused at creation, the next time and
// time zone in the records, and a run carried out by the real engine on the scripted model
// server, seen by its owner only.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "model_server_harness.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

// Drives the real service as two accounts and checks how tasks are created, paused, listed and
// run. The tests build their tasks from this one form, in which only the cron expression varies,
// and judge the service by the status and JSON it answers. Googletest makes a new fixture for each
// test, with its own service and accounts. Only the last test needs a model: it starts a scripted
// server, saves it as the default provider and then waits for the clock.
Json task_form(const std::string& cron) {
  return {{"name", "Reporte diario"},
          {"description", "Resume el estado del proyecto en tres frases."},
          {"cronExpression", cron},
          {"agentType", "Data-Mind"}};
}

// Member order matters: the service needs the folder, and the accounts need the service.
// Destruction runs backwards, so the service is gone before the folder object.
class TaskRuns : public ::testing::Test {
 protected:
  TempDir dir;
  Service service{dir.path() / "data"};
  std::string ana = service.sign_up("ana@example.com");
  std::string luis = service.sign_up("luis@example.com");
};

TEST_F(TaskRuns, CreationAcceptsExactlyTheSchedulesOfTheSharedTable) {
  std::ifstream file(KELT_CRON_CASES);
  const Json table = Json::parse(file);
  for (const auto& c : table["cases"]) {
    const std::string expression = c["expression"];
    auto answer = service.post("/api/tasks", task_form(expression), ana);
    if (c["valid"].get<bool>()) {
      EXPECT_EQ(answer.status, 201) << '"' << expression << "\" " << answer.text;
      // Accepted schedules stop here, so the flag for schedules that never come round is read for
      // refused ones only.
      continue;
    }
    EXPECT_EQ(answer.status, 400) << '"' << expression << "\" " << answer.text;
    const std::string error = answer.body.value("error", "");
    // A refusal must give its reason: either the schedule would never run, or the cron text is
    // wrong. For an empty expression only the status is checked.
    if (c["never"].get<bool>()) {
      EXPECT_NE(error.find("nunca se ejecutaría"), std::string::npos) << expression << ": " << error;
    } else if (!expression.empty()) {
      EXPECT_NE(error.find("cron"), std::string::npos) << expression << ": " << error;
    }
  }
}

TEST_F(TaskRuns, RecordsShowTheTimeZoneAndTheNextRunWhileActive) {
  const auto before = std::chrono::system_clock::now();
  auto created = service.post("/api/tasks", task_form("* * * * *"), ana);
  ASSERT_EQ(created.status, 201) << created.text;
  const std::string id = created.body["_id"];
  EXPECT_FALSE(created.body.value("timeZone", "").empty()) << created.text;
  const std::string next = created.body.value("nextRunAt", "");
  // In a stamp such as 2030-01-01T09:05:00.000Z the first 16 characters end at the minute, so the
  // rest must be zero seconds. The assertion also keeps substr from throwing on a shorter text.
  ASSERT_EQ(next.size(), 24u) << created.text;
  EXPECT_EQ(next.substr(16), ":00.000Z") << "on a whole minute";
  // Within the coming minute.
  tm fields{};
  // Parsing stops after the seconds and leaves .000Z unread. timegm then takes the fields as UTC,
  // where mktime would apply the machine's own zone.
  strptime(next.c_str(), "%Y-%m-%dT%H:%M:%S", &fields);
  const auto at = std::chrono::system_clock::from_time_t(timegm(&fields));
  EXPECT_GT(at, before);
  // The extra second covers the request itself: sent at 10:00:59.9 and handled at 10:01:00.1, the
  // next run is 10:02:00, 60.1 seconds after `before`.
  EXPECT_LE(at, before + std::chrono::seconds(61));

  auto paused = service.put("/api/tasks/" + id + "/toggle", {{"status", "paused"}}, ana);
  EXPECT_TRUE(paused.body["nextRunAt"].is_null()) << paused.text;
  // Read back through the list as well, so the pause must show in the stored record and not just
  // in the toggle's answer.
  EXPECT_TRUE(service.get("/api/tasks", ana).body[0]["nextRunAt"].is_null());
  auto resumed = service.put("/api/tasks/" + id + "/toggle", {{"status", "active"}}, ana);
  EXPECT_TRUE(resumed.body["nextRunAt"].is_string()) << resumed.text;
}

TEST_F(TaskRuns, RunsAreListedForTheirOwnerOnly) {
  const std::string id = service.post("/api/tasks", task_form("0 9 * * *"), ana).body["_id"];
  auto none = service.get("/api/tasks/" + id + "/runs", ana);
  ASSERT_EQ(none.status, 200) << none.text;
  EXPECT_EQ(none.body, Json::array());
  // Another account gets the same 404 as for an id that does not exist, so the status does not
  // reveal that the task is there.
  auto foreign = service.get("/api/tasks/" + id + "/runs", luis);
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(foreign.body.value("error", ""), "Tarea no encontrada.");
  EXPECT_EQ(service.get("/api/tasks/" + id + "/runs").status, 401);
  // Limits out of range or not numeric are refused, not clamped.
  for (const char* limit : {"0", "51", "x", "-1"})
    EXPECT_EQ(service.get("/api/tasks/" + id + "/runs?limit=" + limit, ana).status, 400) << limit;
  EXPECT_EQ(service.get("/api/tasks/nada/runs", ana).status, 404);
}

// Waits for the next whole minute of the real clock: up to a minute.
TEST_F(TaskRuns, AnActiveTaskRunsThroughTheEngineAtItsTime) {
  ModelServer models;
  models.set_models("ollama", Json::array({"llama3"}));
  // Reply and provider must be in place before the task exists, since its first run can fall due
  // within a second of creation.
  models.script("ollama.chat", {{"content", "Todo en orden: 3 tareas cerradas."}});
  auto saved = service.put("/api/ceo-settings",
                           {{"defaultProvider", {{"provider", "ollama"}, {"baseUrl", models.url()}, {"model", "llama3"}, {"apiKey", ""}}}},
                           ana);  // the first account is the administrator
  ASSERT_EQ(saved.status, 200) << saved.text;

  const std::string id = service.post("/api/tasks", task_form("* * * * *"), ana).body["_id"];
  Json runs;
  // 150 tries half a second apart give about 75 seconds: up to 60 for the minute to turn, the rest
  // for the run to finish.
  for (int i = 0; i < 150; ++i) {
    runs = service.get("/api/tasks/" + id + "/runs", ana).body;
    if (!runs.empty() && runs[0]["status"] != "running") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ASSERT_EQ(runs.size(), 1u) << runs.dump() << service.log();
  const Json& run = runs[0];
  EXPECT_EQ(run["status"], "success") << run.dump();
  EXPECT_EQ(run["output"], "Todo en orden: 3 tareas cerradas.");
  EXPECT_EQ(run["taskId"], id);
  EXPECT_EQ(run["catchUp"], false);
  EXPECT_EQ(run["outputTruncated"], false);
  EXPECT_EQ(run["error"], "");
  EXPECT_TRUE(run["tokensUsed"].is_number_integer()) << run.dump();
  EXPECT_TRUE(run["finishedAt"].is_string());
  // Compared as text, which follows time order as long as both stamps share one fixed-width UTC
  // form.
  EXPECT_LE(run["scheduledFor"].get<std::string>(), run["startedAt"].get<std::string>());

  // What the specialist was asked.
  const auto asked = models.requests("ollama.chat");
  ASSERT_EQ(asked.size(), 1u);
  // The messages are searched as one text, so the check does not depend on which of them carries
  // the agent type or the description.
  const std::string sent = asked[0]["body"]["messages"].dump();
  EXPECT_NE(sent.find("Data-Mind"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Resume el estado del proyecto en tres frases."), std::string::npos) << sent;

  EXPECT_EQ(service.get("/api/tasks/" + id + "/runs", luis).status, 404);
  ASSERT_EQ(service.del("/api/tasks/" + id, ana).status, 200);
  EXPECT_EQ(service.get("/api/tasks/" + id + "/runs", ana).status, 404);
}

}  // namespace
}  // namespace companion::testing

// Chats, memory and scheduled-task records: life cycle, ownership, and hostile-looking text.
#include <gtest/gtest.h>

#include "cron.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

// Drives a running companion service over HTTP as two signed-up users and checks its answers for
// chats, memory facts and scheduled tasks. Each TEST_F gets a fresh fixture, so it has its own
// data folder, service process and session tokens, and no records carry over between tests. Within
// a test the steps do build on one another: the id from a creation feeds the later reads, updates
// and deletes, so reordering them changes what is checked. The cron test at the end needs no
// service and calls the expression checker directly.
class Records : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the folder exists before the
  // service starts in it and is removed only after the service has stopped.
  TempDir dir;
  Service service{dir.path() / "data"};
  // Holds a session token, not a user id. Signing up talks to the service, so both tokens must
  // stay declared after it.
  std::string ana = service.sign_up("ana@example.com");
  std::string luis = service.sign_up("luis@example.com");
};

Json message(const std::string& role, const std::string& text) { return {{"role", role}, {"text", text}}; }

TEST_F(Records, ChatLifeCycle) {
  // The run of three spaces and the line break must each become a single space in the title
  // derived from this text.
  auto created = service.post("/api/chats", {{"firstMessage", "¿Cómo valido   un formulario\nen React?"}}, ana);
  ASSERT_EQ(created.status, 201) << created.text;
  const std::string id = created.body["_id"];
  EXPECT_EQ(created.body["title"], "¿Cómo valido un formulario en React?");
  EXPECT_EQ(created.body["tags"], Json::array());
  EXPECT_EQ(created.body["messages"], Json::array());

  // The second message carries extra keys, so the comparison below also proves that fields beyond
  // role and text survive storage.
  const Json messages = Json::array({message("user", "hola"),
                                     {{"role", "ai"}, {"text", "¡Hola!"}, {"thinking", "…"}, {"modelRouted", "llama3"}}});
  auto saved = service.put("/api/chats/" + id, {{"messages", messages}}, ana);
  ASSERT_EQ(saved.status, 200) << saved.text;
  // Json is the ordered variant, whose objects compare as sequences of pairs, so the keys must
  // come back in the order they were sent as well as with equal values.
  EXPECT_EQ(service.get("/api/chats/" + id, ana).body["messages"], messages);

  auto renamed = service.put("/api/chats/" + id, {{"title", "Formularios"}}, ana);
  ASSERT_EQ(renamed.status, 200);
  EXPECT_EQ(renamed.body["messages"], messages) << "renaming keeps the messages";

  // With 300 characters and no space to break at, the derived title is the first 60 followed by an
  // ellipsis, which is not counted in the 60.
  const std::string older = service.post("/api/chats", {{"firstMessage", std::string(300, 'x')}}, ana).body["_id"];
  // Saving the same messages again makes the first chat the most recently touched one. Without
  // this step the newer chat would lead the list and the order check would prove nothing.
  service.put("/api/chats/" + id, {{"messages", messages}}, ana);
  auto list = service.get("/api/chats", ana);
  ASSERT_EQ(list.status, 200);
  // Asserted rather than expected, because the checks below index both entries.
  ASSERT_EQ(list.body.size(), 2u);
  EXPECT_EQ(list.body[0]["_id"], id) << "the chat touched last comes first";
  EXPECT_EQ(list.body[0]["title"], "Formularios");
  EXPECT_FALSE(list.body[0].contains("messages")) << "the list stays light";
  EXPECT_EQ(list.body[1]["_id"], older);
  EXPECT_EQ(list.body[1]["title"], std::string(60, 'x') + "…");

  EXPECT_EQ(service.del("/api/chats/" + id, ana).status, 200);
  EXPECT_EQ(service.get("/api/chats/" + id, ana).status, 404);
  EXPECT_EQ(service.get("/api/chats", ana).body.size(), 1u);

  struct Case {
    Json body;
    std::string error;
  };
  // An empty object names neither field, a string is not a list, a list of numbers holds no
  // message objects, and an empty title counts as missing.
  for (const auto& c : std::vector<Case>{{Json::object(), "Indica \"messages\" o \"title\"."},
                                         {{{"messages", "texto"}}, "El campo \"messages\" debe ser una lista de mensajes."},
                                         {{{"messages", Json::array({1, 2})}}, "El campo \"messages\" debe ser una lista de mensajes."},
                                         {{{"title", ""}}, "Falta el campo \"title\"."}}) {
    // Uses the surviving chat: the other was just deleted, so it would answer 404 instead of
    // reaching validation.
    auto refused = service.put("/api/chats/" + older, c.body, ana);
    EXPECT_EQ(refused.status, 400) << c.body.dump();
    EXPECT_EQ(refused.body.value("error", ""), c.error);
  }
  EXPECT_EQ(service.post("/api/chats", Json::object(), ana).status, 400);
}

TEST_F(Records, OneUserCannotReachAnothersRecords) {
  const std::string chat = service.post("/api/chats", {{"firstMessage", "privado"}}, ana).body["_id"];
  const std::string task = service
                               .post("/api/tasks", {{"name", "Informe"}, {"description", "d"},
                                                    {"cronExpression", "0 9 * * *"}, {"agentType", "Data-Mind"}}, ana)
                               .body["_id"];
  struct Attempt {
    const char* method;
    std::string path;
    Json body;
  };
  // A null body marks a request sent without one; the others are valid updates, so only ownership
  // can explain their refusal.
  for (const auto& a : std::vector<Attempt>{{"GET", "/api/chats/" + chat, nullptr},
                                            {"PUT", "/api/chats/" + chat, {{"title", "mío"}}},
                                            {"PUT", "/api/chats/" + chat, {{"messages", Json::array()}}},
                                            {"DELETE", "/api/chats/" + chat, nullptr},
                                            {"PUT", "/api/tasks/" + task + "/toggle", {{"status", "paused"}}},
                                            {"DELETE", "/api/tasks/" + task, nullptr}}) {
    auto answer = service.send(a.method, a.path, a.body.is_null() ? "" : a.body.dump(), {{"Authorization", "Bearer " + luis}});
    // The answer is 404, the same as for a deleted chat, so a user cannot learn that someone
    // else's id exists.
    EXPECT_EQ(answer.status, 404) << a.method << " " << a.path;
    EXPECT_TRUE(answer.body.contains("error"));
  }
  EXPECT_TRUE(service.get("/api/chats", luis).body.empty());
  EXPECT_TRUE(service.get("/api/tasks", luis).body.empty());
  auto mine = service.get("/api/chats/" + chat, ana);
  EXPECT_EQ(mine.status, 200);
  // The refused rename must leave no trace, and the check on the task's status does the same for
  // the refused pause.
  EXPECT_EQ(mine.body["title"], "privado");
  EXPECT_EQ(service.get("/api/tasks", ana).body[0]["status"], "active");

  for (const auto& path : std::vector<std::string>{"/api/chats", "/api/chats/" + chat, "/api/memory", "/api/tasks"}) {
    // No token is passed, so even an existing chat answers 401 rather than 404.
    EXPECT_EQ(service.get(path).status, 401) << path;
  }
}

TEST_F(Records, TextThatLooksLikeSqlIsStoredVerbatim) {
  // Mixes quotes, comment marks, a backslash, LIKE wildcards and a control byte, so it also
  // exercises JSON escaping on the way in and out.
  const std::string hostile = "Robert'); DROP TABLE chats;-- \" OR 1=1 -- ; SELECT * FROM users; \\ %_ \x01";
  auto chat = service.post("/api/chats", {{"firstMessage", "x"}}, ana);
  const std::string id = chat.body["_id"];
  const Json messages = Json::array({message("user", hostile)});
  ASSERT_EQ(service.put("/api/chats/" + id, {{"messages", messages}, {"title", hostile}}, ana).status, 200);
  auto task = service.post("/api/tasks", {{"name", hostile}, {"description", hostile},
                                          {"cronExpression", "0 9 * * *"}, {"agentType", hostile}}, ana);
  ASSERT_EQ(task.status, 201) << task.text;

  auto read = service.get("/api/chats/" + id, ana);
  EXPECT_EQ(read.body["title"], hostile);
  EXPECT_EQ(read.body["messages"], messages);
  auto tasks = service.get("/api/tasks", ana);
  EXPECT_EQ(tasks.body[0]["name"], hostile);
  EXPECT_EQ(tasks.body[0]["agentType"], hostile);
  // If the id were pasted into the query, the condition would hold for every row and return a
  // chat; as a plain value it matches none.
  EXPECT_EQ(service.get("/api/chats/" + std::string("x' OR '1'='1"), ana).status, 404);
  EXPECT_EQ(service.get("/api/chats", ana).body.size(), 1u);
  EXPECT_EQ(service.get("/api/auth/me", luis).status, 200) << "users table intact";
}

TEST_F(Records, MemoryListsTheUsersFacts) {
  auto empty = service.get("/api/memory", ana);
  ASSERT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, Json({{"memories", Json::array()}}));
  // Inserts the fact straight into the database, taking the user's id from a subquery. If no
  // account matched, nothing would be inserted and the size check below would fail.
  query_database(service.data_dir(),
                 "INSERT INTO memories (user_id, key_fact, created_at) "
                 "SELECT id, 'Prefiere TypeScript', 0 FROM users WHERE email_key = 'ana@example.com'");
  auto one = service.get("/api/memory", ana);
  ASSERT_EQ(one.body["memories"].size(), 1u);
  EXPECT_EQ(one.body["memories"][0]["keyFact"], "Prefiere TypeScript");
  EXPECT_TRUE(service.get("/api/memory", luis).body["memories"].empty());
}

TEST_F(Records, TaskLifeCycle) {
  const Json form = {{"name", "Reporte Diario de Ventas"}, {"description", "Analiza la base de datos"},
                     {"cronExpression", "0 9 * * *"}, {"agentType", "Data-Mind"}};
  auto created = service.post("/api/tasks", form, ana);
  ASSERT_EQ(created.status, 201) << created.text;
  const std::string id = created.body["_id"];
  // Echoed fields are compared with the form itself, so changing the form needs no change here.
  for (const char* key : {"name", "description", "cronExpression", "agentType"}) EXPECT_EQ(created.body[key], form[key]);
  EXPECT_EQ(created.body["status"], "active");

  auto paused = service.put("/api/tasks/" + id + "/toggle", {{"status", "paused"}}, ana);
  EXPECT_EQ(paused.status, 200);
  EXPECT_EQ(paused.body["status"], "paused");
  EXPECT_EQ(service.get("/api/tasks", ana).body[0]["status"], "paused");
  EXPECT_EQ(service.put("/api/tasks/" + id + "/toggle", {{"status", "active"}}, ana).body["status"], "active");
  auto odd = service.put("/api/tasks/" + id + "/toggle", {{"status", "running"}}, ana);
  EXPECT_EQ(odd.status, 400);
  EXPECT_FALSE(odd.body.value("error", "").empty());

  Json bad_cron = form;
  // Four fields instead of five; the rest of the form stays valid, so the refusal can only come
  // from the expression.
  bad_cron["cronExpression"] = "0 9 * *";
  auto refused = service.post("/api/tasks", bad_cron, ana);
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.body.value("error", "").find("cinco campos"), std::string::npos) << refused.text;
  Json no_name = form;
  no_name.erase("name");
  EXPECT_EQ(service.post("/api/tasks", no_name, ana).body.value("error", ""), "Falta el campo \"name\".");

  EXPECT_EQ(service.del("/api/tasks/" + id, ana).status, 200);
  // A repeated delete is not silently accepted: the task is gone, so it answers 404.
  EXPECT_EQ(service.del("/api/tasks/" + id, ana).status, 404);
  EXPECT_TRUE(service.get("/api/tasks", ana).body.empty());
}

TEST(CronSchedule, AcceptsTheUsualFiveFieldSyntaxOnly) {
  // Covers steps, ranges, lists, names in either case, 7 as well as 0 for the weekday, and surplus
  // spaces around and between fields.
  for (const char* valid : {"0 9 * * *", "*/15 0-6 1,15 jan-mar MON-FRI", "0 0 * * 7", "59 23 31 12 0",
                            "0-59/5 */2 1-31/3 * sun", "  0   9 * * *  "}) {
    EXPECT_FALSE(cron_problem(valid).has_value()) << valid << ": " << cron_problem(valid).value_or("");
  }
  // Covers four and six fields, values just outside each range, a zero step, a reversed range, an
  // empty list item, unknown names, and the @daily and ? forms some cron dialects allow.
  for (const char* invalid : {"", "0 9 * *", "0 9 * * * *", "60 * * * *", "* 24 * * *", "* * 0 * *", "* * 32 * *",
                              "* * * 13 *", "* * * * 8", "*/0 * * * *", "5-1 * * * *", "a b c d e", "1,,2 * * * *",
                              "@daily", "? * * * *", "-1 * * * *", "* * * foo *"}) {
    const auto problem = cron_problem(invalid);
    EXPECT_TRUE(problem.has_value()) << "accepted: " << invalid;
  }
  // The second field is the hour, so 24 is one past its limit; the message must name the field,
  // quote the bad value and give the range.
  EXPECT_EQ(cron_problem("* 24 * * *").value_or(""),
            "Campo hora no válido en la expresión cron: \"24\" (admite 0-23, listas, rangos y pasos).");
}

}  // namespace
}  // namespace companion::testing

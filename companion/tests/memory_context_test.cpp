// Memory entries, retrieval over a user's own memory and chats, and the editor's telemetry
// with the loop context derived from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "service_harness.h"

namespace companion::testing {
namespace {

// Checks what the service remembers for a user and hands back as context: facts, text found in
// facts and chats, and rejected editor suggestions. The tests go through HTTP with the helpers of
// MemoryContext and compare the returned context line by line, which is why lines_of and chars
// split and measure it. Where a limit needs hundreds of rows, or an old schema is wanted,
// query_database works on the file directly. Two users exist in each test, so that what one stores
// can be looked for in the other's answers.
constexpr const char* kWebLine = "- Búsqueda web: no configurada en el servicio.";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty text gives no lines at all, while a trailing line break gives a last empty line: "a\n"
  // splits into "a" and "".
  while (start <= text.size() && !text.empty()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

size_t chars(const std::string& text) {
  size_t count = 0;
  // UTF-8 continuation bytes look like 10xxxxxx and are skipped, so "é", two bytes, counts as one.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// Repeats a text of any length; std::string's own fill constructor takes a single byte, which
// cannot hold "ñ".
std::string repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

class MemoryContext : public ::testing::Test {
 protected:
  TempDir dir;
  Service service{dir.path() / "data"};
  // The sessions come from the service, so these members must stay below it: they are initialised
  // in the order of declaration.
  std::string ana = service.sign_up("ana@example.com");
  std::string luis = service.sign_up("luis@example.com");

  // The fact is Json, not text, so that numbers and null can be sent as well.
  Answer remember(const std::string& token, const Json& fact) { return service.post("/api/memory", {{"keyFact", fact}}, token); }

  // Creates a chat from the first text, then replaces its messages and title in one PUT. `texts`
  // must not be empty because front() is taken.
  std::string chat(const std::string& token, const std::string& title, const std::vector<std::string>& texts) {
    auto created = service.post("/api/chats", {{"firstMessage", texts.front()}}, token);
    EXPECT_EQ(created.status, 201) << created.text;
    Json messages = Json::array();
    for (size_t i = 0; i < texts.size(); ++i) {
      messages.push_back({{"role", i % 2 ? "ai" : "user"}, {"text", texts[i]}, {"thinking", "zz"}});
    }
    const std::string id = created.body["_id"];
    EXPECT_EQ(service.put("/api/chats/" + id, {{"messages", messages}, {"title", title}}, token).status, 200);
    return id;
  }

  Answer search_answer(const std::string& token, const Json& query, bool web = false, bool memory = true) {
    return service.post("/api/rag/search", {{"query", query}, {"useWeb", web}, {"useMemory", memory}}, token);
  }
  std::string search(const std::string& token, const std::string& query, bool web = false, bool memory = true) {
    auto answer = search_answer(token, query, web, memory);
    EXPECT_EQ(answer.status, 200) << query << ": " << answer.text;
    return answer.body.value("context", "<none>");
  }

  Answer telemetry(const std::string& token, const std::string& action, const std::string& text,
                   const std::string& context) {
    return service.post("/api/loop/telemetry", {{"action", action}, {"text", text}, {"context", context},
                                                {"model", "qwen2.5-coder"}, {"timestamp", "2026-03-01T10:00:00.000Z"}},
                        token);
  }
  std::string loop_context(const std::string& token, const Json& body) {
    auto answer = service.post("/api/loop/context", body, token);
    EXPECT_EQ(answer.status, 200) << answer.text;
    return answer.body.value("context", "<none>");
  }
};

TEST_F(MemoryContext, MemoryLifeCycleWithoutDuplicates) {
  auto added = remember(ana, "  Prefiere   TypeScript\n");
  ASSERT_EQ(added.status, 201) << added.text;
  // Only the ends are trimmed; the three spaces inside stay in the stored text, though they do not
  // count in the comparisons below.
  EXPECT_EQ(added.body["keyFact"], "Prefiere   TypeScript");
  EXPECT_FALSE(added.body.value("createdAt", "").empty());
  const std::string id = added.body["_id"];

  // Case and runs of whitespace are ignored when facts are compared, and a repeat answers 200 with
  // the first id instead of 201.
  for (const char* same : {"prefiere typescript", "PREFIERE\tTypeScript  ", "Prefiere TypeScript"}) {
    auto again = remember(ana, same);
    EXPECT_EQ(again.status, 200) << same;
    EXPECT_EQ(again.body["_id"], id) << same;
  }
  ASSERT_EQ(remember(ana, "Vive en Ávila, España").status, 201);
  EXPECT_EQ(remember(ana, "vive en ávila, ESPAÑA").status, 200) << "accented capitals fold too";
  EXPECT_EQ(remember(ana, "Prefiere TypeScript estricto").status, 201) << "a longer fact is another fact";
  EXPECT_EQ(remember(ana, repeat("é", 500)).status, 201) << "the limit counts characters, not bytes";

  auto list = service.get("/api/memory", ana);
  // Four were new: TypeScript, Ávila, the stricter TypeScript and the long one. The oldest is
  // listed first.
  ASSERT_EQ(list.body["memories"].size(), 4u) << list.text;
  EXPECT_EQ(list.body["memories"][0]["_id"], id);

  struct Refusal {
    Json fact;
    std::string why;
  };
  // 501 characters is one past the limit, and a null fact stands for the missing one.
  for (const auto& r : std::vector<Refusal>{{"", "empty"}, {" \n\t ", "blank"}, {repeat("x", 501), "too long"},
                                            {42, "not text"}, {nullptr, "missing"}}) {
    auto refused = remember(ana, r.fact);
    EXPECT_EQ(refused.status, 400) << r.why;
    EXPECT_FALSE(refused.body.value("error", "").empty()) << r.why;
  }
  EXPECT_EQ(service.get("/api/memory", ana).body["memories"].size(), 4u);

  auto deleted = service.del("/api/memory/" + id, ana);
  EXPECT_EQ(deleted.status, 200);
  EXPECT_FALSE(deleted.body.value("message", "").empty());
  // An id deleted a moment ago, texts that are not numbers and a number that was never given out
  // get the same 404.
  for (const std::string& gone : {id, std::string("abc"), std::string("999999"), std::string("1 OR 1=1")}) {
    EXPECT_EQ(service.del("/api/memory/" + gone, ana).status, 404) << gone;
  }
  EXPECT_EQ(service.get("/api/memory", ana).body["memories"].size(), 3u);
  EXPECT_EQ(remember(ana, "Prefiere TypeScript").status, 201) << "a deleted fact may be learnt again";
}

TEST_F(MemoryContext, KeepsTheNewestFiveHundredMemories) {
  // Rows go straight into the table, numbered 1 to 500 in order of age, to fill the limit exactly.
  query_database(service.data_dir(),
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                 "INSERT INTO memories (user_id, key_fact, created_at) "
                 "SELECT (SELECT id FROM users WHERE email_key = 'ana@example.com'), 'recuerdo' || i, i FROM n");
  // The exact result shows two things: rows written past the API are indexed, and words match
  // whole, since recuerdo10 would start with the same letters.
  EXPECT_EQ(search(ana, "recuerdo1"), "- Memoria: recuerdo1");
  // This is the 501st fact, so the oldest has to make room.
  ASSERT_EQ(remember(ana, "recuerdo nuevo").status, 201);
  const auto memories = service.get("/api/memory", ana).body["memories"];
  ASSERT_EQ(memories.size(), 500u);
  EXPECT_EQ(memories.front()["keyFact"], "recuerdo2") << "the oldest went";
  EXPECT_EQ(memories.back()["keyFact"], "recuerdo nuevo");
  EXPECT_EQ(search(ana, "recuerdo1"), "") << "the search index forgot it as well";
}

TEST_F(MemoryContext, SearchRanksTheChatAboutTheQueryFirst) {
  chat(ana, "Recetas de cocina", {"¿Cómo hago una tortilla de patatas?", "Bate los huevos y fríe las patatas."});
  // The words of the query come up in several messages here, while the Excel chat mentions
  // Kubernetes once; that is what the ranking must tell apart.
  const std::string deploy =
      chat(ana, "Despliegue en Kubernetes",
           {"Quiero desplegar mi API en Kubernetes con varios pods", "Crea un Deployment con 3 réplicas de pods...",
            "¿Y cómo expongo los pods de Kubernetes?", "Con un Service de tipo LoadBalancer."});
  const std::string sheets = chat(ana, "Facturas en Excel", {"Suma las facturas del mes", "Usa SUMAR.SI; nada de Kubernetes."});
  ASSERT_EQ(remember(ana, "Trabaja con Kubernetes en producción").status, 201);
  ASSERT_EQ(remember(ana, "Le gusta el café").status, 201);

  const auto context = search(ana, "¿Cómo despliego pods en kubernetes?");
  const auto lines = lines_of(context);
  ASSERT_GE(lines.size(), 2u) << context;
  EXPECT_TRUE(lines[0].starts_with("- Chat \"Despliegue en Kubernetes\": ")) << context;
  EXPECT_NE(lines[0].find("pods"), std::string::npos) << context;
  EXPECT_NE(context.find("- Memoria: Trabaja con Kubernetes en producción"), std::string::npos) << context;
  EXPECT_EQ(context.find("café"), std::string::npos) << context;
  EXPECT_EQ(context.find("Recetas de cocina"), std::string::npos) << "the chat about cooking only shares \"cómo\"";
  // "desplegué" finds neither "desplegar" nor "Despliegue": accents are folded but word forms are
  // not, so only the café fact is left.
  EXPECT_EQ(search(ana, "desplegué CAFE"), "- Memoria: Le gusta el café") << "accents and case do not matter";

  // The index follows every write: renaming, new messages, deleting.
  ASSERT_EQ(service.put("/api/chats/" + sheets, {{"title", "Presupuesto trimestral"}}, ana).status, 200);
  EXPECT_NE(search(ana, "presupuesto").find("- Chat \"Presupuesto trimestral\": "), std::string::npos);
  ASSERT_EQ(service.put("/api/chats/" + sheets, {{"messages", Json::array({{{"role", "user"}, {"text", "helm charts"}}})}}, ana)
                .status,
            200);
  EXPECT_EQ(search(ana, "SUMAR"), "") << "old messages leave the index";
  EXPECT_EQ(search(ana, "helm"), "- Chat \"Presupuesto trimestral\": helm charts");
  ASSERT_EQ(service.del("/api/chats/" + deploy, ana).status, 200);
  // Both words occurred only in the deleted chat.
  EXPECT_EQ(search(ana, "LoadBalancer réplicas"), "");
}

TEST_F(MemoryContext, OneUserNeverReachesAnothersMemoryOrChats) {
  const std::string fact = remember(ana, "Su clave de staging es girasol").body["_id"];
  chat(ana, "Migración de Postgres", {"Plan de migración de Postgres girasol"});
  chat(luis, "Notas de Luis", {"nada que ver"});

  // Another user's id gets the same 404 as one that does not exist.
  EXPECT_EQ(service.del("/api/memory/" + fact, luis).status, 404);
  EXPECT_TRUE(service.get("/api/memory", luis).body["memories"].empty());
  for (const char* query : {"girasol", "Postgres migración staging", "clave"}) {
    EXPECT_EQ(search(luis, query), "") << query;
    // With the web flag on, the fixed line is all that may come back, so a leak would show as an
    // extra line.
    EXPECT_EQ(search(luis, query, true), kWebLine) << query;
  }
  EXPECT_EQ(remember(luis, "Su clave de staging es girasol").status, 201) << "the same fact is new for another user";
  EXPECT_EQ(service.get("/api/memory", ana).body["memories"].size(), 1u);
  const auto mine = search(ana, "girasol");
  EXPECT_NE(mine.find("- Memoria: Su clave de staging es girasol"), std::string::npos) << mine;
  EXPECT_NE(mine.find("- Chat \"Migración de Postgres\": "), std::string::npos) << mine;
  EXPECT_EQ(lines_of(mine).size(), 2u) << "Luis's copy of the fact is not Ana's: " << mine;
}

TEST_F(MemoryContext, QuerySyntaxIsMatchedAsPlainWords) {
  ASSERT_EQ(remember(ana, "Usa el operador OR en SQL").status, 201);
  chat(ana, "Normal", {"texto corriente"});
  // Luis's chat is bait: it holds words used as operators and column names below, so a query that
  // slipped out of Ana's records would bring up his name or "secreto".
  chat(luis, "Secreto de Luis", {"near or and not title body chat_id secreto * - ^"});

  // Unbalanced quotes and brackets, operators and column filters must neither fail the search nor
  // steer it.
  for (const std::string& query :
       {std::string("NEAR("), std::string("*"), std::string("\""), std::string("OR"), std::string("-"),
        std::string("NEAR(secreto texto, 2)"), std::string("\"secreto\" OR \"texto"), std::string("title:secreto"),
        std::string("texto NOT corriente"), std::string("chat_id:*"), std::string("^secreto"), std::string("a)(b {c}"),
        std::string("x' OR '1'='1"), std::string("secreto*")}) {
    auto answer = search_answer(ana, query);
    EXPECT_EQ(answer.status, 200) << query << ": " << answer.text;
    const std::string context = answer.body.value("context", "");
    EXPECT_EQ(context.find("Luis"), std::string::npos) << query;
    EXPECT_EQ(context.find("secreto"), std::string::npos) << query;
  }
  EXPECT_EQ(search(ana, "OR"), "- Memoria: Usa el operador OR en SQL") << "OR is a word here, not an operator";
  // As an operator NOT would drop this chat, which holds both other words; as a plain word it
  // merely goes unmatched, so one missing word does not rule out a hit.
  EXPECT_EQ(search(ana, "texto NOT corriente"), "- Chat \"Normal\": texto corriente") << "NOT does not exclude";
  EXPECT_EQ(search(ana, "\"texto"), "- Chat \"Normal\": texto corriente");
}

TEST_F(MemoryContext, SearchFlagsAndBounds) {
  // Each fact has 469 characters, just inside the limit of 500, and with the chat there are eight
  // candidates for five places.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(remember(ana, "zanahoria número " + std::to_string(i) + " " + repeat("ñ", 450)).status, 201);
  // The word sits behind 2,400 characters of filler, so a snippet cut from the start would miss
  // it.
  chat(ana, "Huerto", {repeat("palabra ", 300) + "zanahoria " + repeat("relleno ", 300)});

  EXPECT_EQ(search(ana, "zanahoria", true, false), kWebLine);
  EXPECT_EQ(search(ana, "zanahoria", false, false), "");
  // A blank query returns nothing even with the web flag on, while punctuation alone is not blank
  // and still gets the web line.
  EXPECT_EQ(search(ana, "   ", true, true), "");
  EXPECT_EQ(search(ana, "", true, true), "");
  EXPECT_EQ(search(ana, "- * \"", true, true), kWebLine) << "no words: nothing to look up";

  const auto context = search(ana, "zanahoria", true, true);
  const auto lines = lines_of(context);
  ASSERT_EQ(lines.size(), 6u) << "five hits and the web line: " << context;
  EXPECT_EQ(lines.back(), kWebLine);
  EXPECT_LE(chars(context), 4000u);
  for (const auto& line : lines) EXPECT_TRUE(line.starts_with("- Memoria: ") || line.starts_with("- Chat ") || line == kWebLine);
  // The extra word "huerto" is in the chat's title, which lifts the chat above the facts; the
  // context may hold more lines, so the snippet is taken from the first.
  const std::string chat_line = search(ana, "¿zanahoria en el huerto?");
  const std::string chat_prefix = "- Chat \"Huerto\": ";
  ASSERT_TRUE(chat_line.starts_with(chat_prefix)) << chat_line;
  const std::string snippet = lines_of(chat_line)[0].substr(chat_prefix.size());
  EXPECT_LE(chars(snippet), 300u);
  EXPECT_NE(snippet.find("zanahoria"), std::string::npos) << "the snippet shows the match: " << snippet;

  // 1,000 characters are 2,000 bytes here, and the limit is in characters: 1,001 plain letters are
  // refused below.
  EXPECT_EQ(search_answer(ana, repeat("ñ", 1000)).status, 200);
  struct Refusal {
    Json body;
    const char* why;
  };
  // Flags must be real booleans: neither "yes" nor 1 is converted.
  for (const auto& r : std::vector<Refusal>{{{{"query", repeat("a", 1001)}, {"useMemory", true}}, "query too long"},
                                            {{{"query", 5}, {"useMemory", true}}, "query not text"},
                                            {{{"query", "x"}, {"useMemory", "yes"}}, "flag not boolean"},
                                            {{{"query", "x"}, {"useWeb", 1}}, "flag not boolean"}}) {
    auto refused = service.post("/api/rag/search", r.body, ana);
    EXPECT_EQ(refused.status, 400) << r.why;
    EXPECT_FALSE(refused.body.value("error", "").empty()) << r.why;
  }
  EXPECT_EQ(service.post_text("/api/rag/search", "[1]", ana).status, 400);
}

TEST_F(MemoryContext, LoopContextListsTheFilesRejectionsFirst) {
  ASSERT_EQ(telemetry(ana, "rejected", "console.log(a)", "src/app.ts").status, 201);
  ASSERT_EQ(telemetry(ana, "rejected", "let b = 2;\n  b++;", "src/other.ts").status, 201);
  ASSERT_EQ(telemetry(ana, "accepted", "return total;", "src/app.ts").status, 201);
  ASSERT_EQ(telemetry(ana, "rejected", repeat("z", 300), "Inline Editor").status, 201);
  auto last = telemetry(ana, "rejected", "var x = 1", "src/app.ts");
  ASSERT_EQ(last.status, 201) << last.text;
  EXPECT_FALSE(last.body.value("message", "").empty());
  ASSERT_EQ(telemetry(luis, "rejected", "de Luis", "src/app.ts").status, 201);

  const auto context = loop_context(ana, {{"currentFile", "src/app.ts"}, {"projectContext", std::string(30000, 'p')}});
  auto lines = lines_of(context);
  ASSERT_EQ(lines.size(), 5u) << context;
  // The heading is skipped. Rejections for the current file come first, then the rest, newest
  // first in each group; 300 z are cut to 199 and an ellipsis, 200 characters, and a line break
  // with its indent becomes one space.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"- Rechazado (src/app.ts): var x = 1", "- Rechazado (src/app.ts): console.log(a)",
                                      "- Rechazado (Inline Editor): " + repeat("z", 199) + "…",
                                      "- Rechazado (src/other.ts): let b = 2; b++;"}))
      << context;
  EXPECT_EQ(context.find("return total"), std::string::npos) << "accepted suggestions are not listed";
  EXPECT_EQ(context.find("Luis"), std::string::npos);

  lines = lines_of(loop_context(ana, Json::object()));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "- Rechazado (src/app.ts): var x = 1");
  // Without a current file only age counts, so the console.log line no longer comes second.
  EXPECT_EQ(lines[2], "- Rechazado (Inline Editor): " + repeat("z", 199) + "…") << "newest first without a file";

  // A user with no rejections gets an empty text, without the heading.
  EXPECT_EQ(loop_context(service.sign_up("eva@example.com"), {{"currentFile", "src/app.ts"}}), "");
  // Twelve newer rejections with long texts and paths strain the limits: 2,000 characters, and a
  // heading with at most eight entries. The older one for the current file must still lead.
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(telemetry(ana, "rejected", repeat("ü", 400) + std::to_string(i), "src/" + repeat("d", 400) + ".ts").status, 201);
  }
  const auto full = loop_context(ana, {{"currentFile", "src/app.ts"}});
  EXPECT_LE(chars(full), 2000u);
  EXPECT_LE(lines_of(full).size(), 9u);
  EXPECT_TRUE(lines_of(full)[1].starts_with("- Rechazado (src/app.ts): ")) << full;
}

TEST_F(MemoryContext, TelemetryRefusesBadInputAndKeepsTheNewestThousand) {
  struct Refusal {
    Json body;
    const char* why;
  };
  const Json good = {{"action", "rejected"}, {"text", "x"}, {"context", "Inline Editor"}, {"model", "m"},
                     {"timestamp", "2026-03-01T10:00:00Z"}};
  // Copies the good event and changes one field, so each refusal has a single cause; null removes
  // the field.
  const auto with = [&](const char* key, Json value) {
    Json body = good;
    if (value.is_null()) {
      body.erase(key);
    } else {
      body[key] = std::move(value);
    }
    return body;
  };
  for (const auto& r : std::vector<Refusal>{{with("action", "maybe"), "unknown action"},
                                            {with("action", nullptr), "no action"},
                                            {with("action", 1), "action not text"},
                                            {with("text", repeat("a", 4001)), "text too long"},
                                            {with("context", repeat("a", 501)), "context too long"},
                                            {with("model", repeat("a", 201)), "model too long"},
                                            {with("timestamp", "ayer"), "not a date"},
                                            {with("timestamp", 1700000000), "not text"}}) {
    auto refused = service.post("/api/loop/telemetry", r.body, ana);
    EXPECT_EQ(refused.status, 400) << r.why;
    EXPECT_FALSE(refused.body.value("error", "").empty()) << r.why;
  }
  EXPECT_EQ(service.post("/api/loop/telemetry", with("text", repeat("ñ", 4000)), ana).status, 201);
  // Fractions of a second and a zone offset are accepted beside the plain Z form.
  EXPECT_EQ(service.post("/api/loop/telemetry", with("timestamp", "2026-03-01T10:00:00.123+01:00"), ana).status, 201);

  ASSERT_EQ(service.post("/api/loop/telemetry", good, luis).status, 201);
  query_database(service.data_dir(),
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                 "INSERT INTO loop_telemetry (user_id, action, text, context, model, client_time, created_at) "
                 "SELECT (SELECT id FROM users WHERE email_key = 'ana@example.com'), 'accepted', 'viejo ' || i, '', '', '', i FROM n");
  // Ana now has 1,003 events: two posted above, the 1,000 inserted and this one. Three must go,
  // and since "viejo 2" is expected to stay, they are the two posts and "viejo 1": the oldest by
  // insertion, not by created_at.
  ASSERT_EQ(service.post("/api/loop/telemetry", good, ana).status, 201);
  // The condition is pasted into the SQL, and the count comes back as text, hence the comparisons
  // with "1000".
  const auto count = [&](const std::string& where) {
    return query_database(service.data_dir(), "SELECT COUNT(*) FROM loop_telemetry t JOIN users u ON u.id = t.user_id "
                                              "WHERE " + where)[0][0];
  };
  EXPECT_EQ(count("u.email_key = 'ana@example.com'"), "1000");
  EXPECT_EQ(count("u.email_key = 'luis@example.com'"), "1") << "one user's events never push out another's";
  EXPECT_EQ(count("t.text = 'viejo 1'"), "0") << "the oldest went";
  EXPECT_EQ(count("t.text = 'viejo 2'"), "1");
  EXPECT_EQ(count("t.text = 'x' AND t.client_time = '2026-03-01T10:00:00Z'"), "2") << "Ana's newest and Luis's";
}

TEST_F(MemoryContext, EveryNewCallNeedsASession) {
  struct Call {
    const char* method;
    const char* path;
  };
  for (const auto& c : std::vector<Call>{{"POST", "/api/memory"}, {"DELETE", "/api/memory/1"}, {"POST", "/api/rag/search"},
                                         {"POST", "/api/loop/telemetry"}, {"POST", "/api/loop/context"}}) {
    // One body carries fields for several endpoints, and the invalid session has to be what is
    // answered.
    auto answer = service.send(c.method, c.path, R"({"keyFact":"x","query":"x","useMemory":true,"action":"accepted"})",
                               {{"Authorization", "Bearer not-a-session"}});
    EXPECT_EQ(answer.status, 401) << c.method << " " << c.path;
  }
}

TEST_F(MemoryContext, UpgradeIndexesTheRecordsAlreadyStored) {
  ASSERT_EQ(remember(ana, "Usa Neovim con Lua").status, 201);
  chat(ana, "Configurar Lua", {"init.lua con lazy.nvim"});
  // The process is stopped before its tables are taken apart, as the steps below edit the same
  // database file.
  service.kill_hard();
  // Undoes later schema steps one by one; the version number goes last and is what the upgrade has
  // to start from. A table left behind would still be there when the upgrade comes to create it.
  for (const char* step : {"DROP TABLE throttles", "DROP TABLE task_runs", "ALTER TABLE tasks DROP COLUMN next_run_at",
                           "DROP TRIGGER memories_fts_insert", "DROP TRIGGER memories_fts_update",
                           "DROP TRIGGER memories_fts_delete", "DROP TRIGGER chats_fts_insert",
                           "DROP TRIGGER chats_fts_update", "DROP TRIGGER chats_fts_delete", "DROP TABLE memories_fts",
                           "DROP TABLE chats_fts", "DROP TABLE loop_telemetry", "DROP TABLE settings",
                           "DROP TABLE provider_keys", "ALTER TABLE users DROP COLUMN last_login_at",
                           "DROP TABLE token_usage", "DROP TABLE request_counts",
                           "ALTER TABLE chats DROP COLUMN facts_taken_at", "PRAGMA user_version = 2"}) {
    query_database(service.data_dir(), step);
  }
  service.start();
  const auto context = search(ana, "lua");
  // The index tables were dropped with their triggers, so these hits are possible only if the
  // upgrade filled new ones from the stored rows.
  EXPECT_NE(context.find("- Memoria: Usa Neovim con Lua"), std::string::npos) << context;
  EXPECT_NE(context.find("- Chat \"Configurar Lua\": init.lua con lazy.nvim"), std::string::npos) << context;
}

TEST_F(MemoryContext, ParallelCopiesOfOneFactAreStoredOnce) {
  // Four spellings that compare as equal, each sent three times by the twelve threads.
  const std::vector<std::string> copies = {"Usa Vite y React", "usa vite y react", "  USA  VITE Y REACT ", "Usa Vite\ny React"};
  std::vector<int> statuses(12);
  std::vector<std::thread> senders;
  for (size_t i = 0; i < statuses.size(); ++i)
    senders.emplace_back([&, i] { statuses[i] = remember(ana, copies[i % copies.size()]).status; });
  for (auto& sender : senders) sender.join();
  // Exactly one request may create the fact; the other eleven must find it, not fail on a
  // conflict.
  EXPECT_EQ(std::ranges::count(statuses, 201), 1);
  EXPECT_EQ(std::ranges::count(statuses, 200), 11);
  EXPECT_EQ(service.get("/api/memory", ana).body["memories"].size(), 1u);
}

}  // namespace
}  // namespace companion::testing

// Facts a quiet chat leaves in the user's long-term memory, through the service's provider.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ai/fact_extraction.h"
#include "model_server_harness.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

TEST(FactsInAnswer, TakesTheJsonObjectWhereverTheModelPutIt) {
  // The rows cover an object inside a code fence with text around it, a limit of three facts, and
  // whitespace that is trimmed and collapsed, with blank and non-string entries dropped. Answers
  // with no object, with facts that are not a list, or with unfinished JSON give no facts rather
  // than an error.
  const struct {
    std::string answer;
    std::vector<std::string> facts;
  } cases[] = {
      {R"({"facts": ["Prefiere Rust", "Usa Neovim"]})", {"Prefiere Rust", "Usa Neovim"}},
      {"Claro:\n```json\n{\"facts\": [\"Trabaja con CMake\"]}\n```\nEso es todo.", {"Trabaja con CMake"}},
      {R"({"facts": ["a", "b", "c", "d", "e"]})", {"a", "b", "c"}},
      {R"({"facts": ["  dos\nlíneas  ", "", "   ", 7, null, {"x": 1}]})", {"dos líneas"}},
      {R"({"facts": []})", {}},
      {"No hay nada que recordar.", {}},
      {R"({"facts": "Prefiere Rust"})", {}},
      {R"({"facts": ["sin cerrar")", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(facts_in_answer(c.answer), c.facts) << c.answer;
  // A long fact is cut to 500 characters in total: 499 of its own and the ellipsis.
  EXPECT_EQ(facts_in_answer(R"({"facts": [")" + std::string(800, 'x') + R"("]})").front(), std::string(499, 'x') + "…");
}

class FactExtractionTest : public ::testing::Test {
 protected:
  ModelServer models;
  TempDir dir;
  // One second of quiet replaces the normal wait, so a saved chat soon becomes a candidate. The
  // waits in the tests below are chosen against this value.
  Service service{dir.path() / "data", {"--memory-quiet-seconds", "1"}};
  // Has to be signed up before the other user: the first account gets the CEO role, and its token
  // is the one used to change the provider settings.
  std::string ceo = service.sign_up("ceo@example.com");
  std::string user = service.sign_up("ana@example.com");

  void use_provider(const Json& chosen) {
    auto saved = service.put("/api/ceo-settings", {{"defaultProvider", chosen}}, ceo);
    ASSERT_EQ(saved.status, 200) << saved.text;
  }
  // Creates a chat when no id is given, otherwise saves to the existing one. It returns the id so
  // that a test can continue the same chat.
  std::string save_chat(const std::string& token, const Json& messages, const std::string& id = "") {
    std::string chat = id;
    if (chat.empty()) {
      auto created = service.post("/api/chats", {{"firstMessage", "Hola"}}, token);
      chat = created.body.value("_id", "");
    }
    auto saved = service.put("/api/chats/" + chat, {{"messages", messages}}, token);
    EXPECT_EQ(saved.status, 200) << saved.text;
    return chat;
  }
  std::vector<std::string> memory_of(const std::string& token) {
    std::vector<std::string> facts;
    // Kept in a named variable because the loop walks a reference into its body, which would
    // dangle if the answer were a temporary.
    const Answer listed = service.get("/api/memory", token);
    for (const auto& m : listed.body["memories"]) facts.push_back(m["keyFact"]);
    // Sorted so that comparisons do not depend on the order in which the service lists memories.
    std::sort(facts.begin(), facts.end());
    return facts;
  }
  // Polls for about ten seconds (100 waits of 100 ms) and then returns whatever is there, so a
  // timeout shows up as a failed comparison in the caller.
  std::vector<std::string> wait_for_memory(const std::string& token, size_t count) {
    for (int i = 0; i < 100 && memory_of(token).size() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return memory_of(token);
  }
};

TEST_F(FactExtractionTest, AQuietChatGivesItsLastingFactsOnceAndWithoutRepeats) {
  models.set_models("ollama", Json::array({"llama3"}));
  use_provider({{"provider", "ollama"}, {"baseUrl", models.url()}, {"model", "llama3"}});
  ASSERT_EQ(service.post("/api/memory", {{"keyFact", "Usa Neovim"}}, user).status, 201);
  // Two answers for two extractions, used in order. In the first, "usa   NEOVIM" matches the fact
  // saved by hand once case and spacing are ignored, so memory grows from one fact to two, not
  // three.
  models.script_all("ollama.chat", Json::array({{{"content", R"({"facts": ["Prefiere Rust", "usa   NEOVIM"]})"}},
                                                {{"content", R"({"facts": ["Trabaja en un compilador"]})"}}}));
  const std::string chat = save_chat(user, {{{"role", "ai"}, {"text", "👋 ¡Hola!"}},
                                            {{"role", "user"}, {"text", "Escribo casi todo en Rust, con Neovim."}},
                                            {{"role", "tool"}, {"text", "leyendo main.rs"}},
                                            {{"role", "ai"}, {"text", "Entendido."}}});
  EXPECT_EQ(wait_for_memory(user, 2), (std::vector<std::string>{"Prefiere Rust", "Usa Neovim"}));
  auto asked = models.requests("ollama.chat");
  ASSERT_EQ(asked.size(), 1u);
  const std::string transcript = asked[0]["body"]["messages"][1]["content"];
  // The tool message is left out of the transcript, and the remaining turns are labelled by
  // speaker and separated by blank lines.
  EXPECT_EQ(transcript, "Asistente: 👋 ¡Hola!\n\nUsuario: Escribo casi todo en Rust, con Neovim.\n\nAsistente: Entendido.");

  // Quiet again without a change: not asked twice. A new message makes it a candidate again.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(models.requests("ollama.chat").size(), 1u);
  save_chat(user, {{{"role", "user"}, {"text", "Ahora trabajo en un compilador."}}}, chat);
  EXPECT_EQ(wait_for_memory(user, 3).size(), 3u);
  EXPECT_TRUE(memory_of(ceo).empty()) << "facts stay with the chat's owner";
}

TEST_F(FactExtractionTest, NothingLeavesWithoutAUsableProvider) {
  // The base URL is the test's own model server, so a request sent in spite of the unusable
  // provider would be recorded there.
  use_provider({{"provider", "openai"}, {"baseUrl", models.url()}, {"model", "gpt-4o-mini"}, {"apiKey", ""}});
  save_chat(user, {{{"role", "user"}, {"text", "Mi clave de la base de datos es hunter2"}}});
  // The absence of a request cannot be polled for, so this waits a fixed time, three times the
  // quiet period.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  EXPECT_TRUE(models.requests("").empty()) << models.requests("").dump();
  EXPECT_TRUE(memory_of(user).empty());
}

}  // namespace
}  // namespace companion::testing

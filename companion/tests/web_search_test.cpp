// Web retrieval through the search service the administrator sets (a SearXNG instance's JSON
// search): results join the user's own memory in the context, and a missing, slow or broken
// service says so in one line instead of failing the question.
#include <gtest/gtest.h>

#include "model_server_harness.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

// Members are built in declaration order and rely on it: the service needs the folder's path, and
// both accounts need a running service. Destruction runs in reverse, so the service goes before
// its folder.
class WebSearch : public ::testing::Test {
 protected:
  ModelServer search;
  TempDir dir;
  Service service{dir.path() / "data"};
  std::string ceo = service.sign_up("ceo@example.com");
  std::string user = service.sign_up("ana@example.com");

  void set_search(const std::string& url) {
    // Saved with the ceo account, while the searches are asked as the other one. A failed ASSERT
    // leaves only this helper, not the calling test.
    auto saved = service.put("/api/ceo-settings", {{"webSearchUrl", url}}, ceo);
    ASSERT_EQ(saved.status, 200) << saved.text;
  }
  std::string context(const Json& body) {
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    auto answer = service.post("/api/rag/search", body, user);
    EXPECT_EQ(answer.status, 200) << answer.text;
    return answer.body.value("context", "");
  }
};

TEST_F(WebSearch, ResultsFollowTheUsersOwnMemory) {
  ASSERT_EQ(service.post("/api/memory", {{"keyFact", "Mi proyecto usa CMake y Ninja"}}, user).status, 201);
  set_search(search.url());
  // The blank middle result must leave no line behind, and the line break inside the first content
  // must come out as a space, keeping one line per result.
  search.script("searxng.search", {{"results",
                                    {{{"title", "Ninja build"}, {"url", "https://ninja-build.org"}, {"content", "A small build system\nwith a focus on speed."}},
                                     {{"title", ""}, {"content", ""}},
                                     {{"title", "CMake"}, {"url", "https://cmake.org"}, {"content", "Cross-platform builds."}}}}});
  const std::string text = context({{"query", "ninja & cmake"}, {"useWeb", true}, {"useMemory", true}});
  EXPECT_EQ(text,
            "- Memoria: Mi proyecto usa CMake y Ninja\n"
            "- Web: Ninja build (https://ninja-build.org): A small build system with a focus on speed.\n"
            "- Web: CMake (https://cmake.org): Cross-platform builds.");
  auto asked = search.requests("searxng.search");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["path"], "/search");
  // The "&" shows that the query is escaped: sent raw, it would end the parameter and q would
  // arrive as "ninja ".
  EXPECT_EQ(asked[0]["query"]["q"], "ninja & cmake") << asked[0].dump();
  EXPECT_EQ(asked[0]["query"]["format"], "json");
}

TEST_F(WebSearch, AnUnusableServiceIsOneLineNotAFailure) {
  // Asked before any set_search call, so no address has been saved yet.
  EXPECT_EQ(context({{"query", "hola"}, {"useWeb", true}}), "- Búsqueda web: no configurada en el servicio.");

  // An empty url stands for the scripted server, and a null reply means nothing is scripted. The
  // first entry stops at the parenthesis, leaving the connection error's wording open.
  const struct {
    std::string url;
    Json reply;
    std::string starts;
  } cases[] = {
      {"http://127.0.0.1:9", nullptr, "- Búsqueda web: no disponible ("},
      {"", {{"status", 500}, {"error", "boom"}}, "- Búsqueda web: no disponible (el buscador respondió HTTP 500)."},
      {"", {{"body", "<html>not json</html>"}}, "- Búsqueda web: no disponible (el buscador dio una respuesta que no se entiende)."},
      {"", {{"results", Json::array()}}, "- Búsqueda web: sin resultados."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.starts);
    set_search(c.url.empty() ? search.url() + "/" : c.url);
    if (!c.reply.is_null()) search.script("searxng.search", c.reply);
    const std::string text = context({{"query", "hola"}, {"useWeb", true}});
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace companion::testing

// The model endpoints against the scripted model server: the service's own provider in every
// protocol family, the streaming proxy with the administrator's keys, and the brakes on both.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "model_server_harness.h"
#include "service_harness.h"
#include "stream_reader.h"

namespace companion::testing {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kCloudKey = "sk-live-SecretCloudKeyValue-4242-Zq9w";
const std::string kGroqKey = "gsk_SecretGroqKeyValue_000111222-aZ3x";

const Json kHello = {{"messages", {{{"role", "system"}, {"content", "Eres breve."}}, {{"role", "user"}, {"content", "Hola"}}}},
                     {"max_tokens", 300}};

class ModelGatewayTest : public ::testing::Test {
 protected:
  ModelServer models;
  TempDir dir;
  std::optional<Service> service;
  std::string ceo;
  std::string user;

  void start(std::vector<std::string> extra = {}) {
    extra.push_back("--provider-urls");
    extra.push_back("groq=" + models.url() + "/openai/v1/chat/completions,openai=" + models.url() +
                    "/v1/chat/completions");
    service.emplace(dir.path() / "data", extra);
    ceo = service->sign_up("ceo@example.com");
    user = service->sign_up("ana@example.com");
  }

  void set_default(const std::string& provider, const std::string& base, const std::string& model,
                   const std::optional<std::string>& key = std::nullopt) {
    Json chosen = {{"provider", provider}, {"baseUrl", base}, {"model", model}};
    chosen["apiKey"] = key ? Json(*key) : Json("");
    auto saved = service->put("/api/ceo-settings", {{"defaultProvider", chosen}}, ceo);
    ASSERT_EQ(saved.status, 200) << saved.text;
  }

  void set_proxy_key(const std::string& provider, const std::string& key) {
    auto saved = service->put("/api/ceo-settings", {{"providerKeys", {{provider, key}}}}, ceo);
    ASSERT_EQ(saved.status, 200) << saved.text;
  }

  std::vector<std::vector<std::string>> usage_rows() {
    return query_database(service->data_dir(),
                          "SELECT provider, requests, tokens_in, tokens_out, estimated_requests FROM token_usage ORDER BY provider");
  }
};

struct FamilyCase {
  std::string provider;
  std::string base_suffix;
  std::string route;
  std::string model;
  bool keyed;
};

TEST_F(ModelGatewayTest, AutoAnswersFromTheDefaultProviderInEachFamily) {
  start();
  const FamilyCase cases[] = {
      {"ollama", "", "ollama.chat", "llama3", false},
      {"lmstudio", "", "openai.chat", "qwen2.5-7b", false},
      {"openai", "/v1", "openai.chat", "gpt-4o-mini", true},
      {"anthropic", "", "anthropic.messages", "claude-3-5-haiku", true},
      {"gemini", "", "gemini.generate", "gemini-1.5-flash", true},
  };
  models.set_models("ollama", Json::array({"llama3"}));
  models.set_models("gemini", Json::array({"gemini-1.5-flash"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    set_default(c.provider, models.url() + c.base_suffix, c.model,
                c.keyed ? std::optional<std::string>(kCloudKey) : std::nullopt);
    // Local servers take no key; from the first cloud provider on, the server demands one.
    if (c.keyed) models.set_keys({{"openai", kCloudKey}, {"anthropic", kCloudKey}, {"gemini", kCloudKey}});
    models.script(c.route, {{"content", "Respuesta de " + c.provider}});
    const size_t before = models.requests(c.route).size();
    auto answer = service->post("/api/chat/auto", kHello, user);
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.body["choices"][0]["message"]["content"], "Respuesta de " + c.provider);
    EXPECT_EQ(answer.body["model"], c.model);
    auto sent = models.requests(c.route);
    ASSERT_EQ(sent.size(), before + 1);
    const Json& body = sent.back()["body"];
    if (c.provider == "ollama") {
      EXPECT_EQ(body["options"]["num_predict"], 300);
      EXPECT_EQ(body["stream"], false);
      EXPECT_EQ(body["messages"].size(), 2u);
    } else if (c.provider == "anthropic") {
      EXPECT_EQ(body["system"], "Eres breve.");
      EXPECT_EQ(body["messages"], Json::array({{{"role", "user"}, {"content", "Hola"}}}));
      EXPECT_EQ(body["max_tokens"], 300);
    } else if (c.provider == "gemini") {
      EXPECT_EQ(body["systemInstruction"]["parts"][0]["text"], "Eres breve.");
      EXPECT_EQ(body["generationConfig"]["maxOutputTokens"], 300);
      EXPECT_EQ(sent.back()["query"].dump().find(kCloudKey), std::string::npos) << "the key stays out of the address";
    } else {
      EXPECT_EQ(body["max_tokens"], 300);
      EXPECT_EQ(body["model"], c.model);
    }
  }
  // Every family reported its own counts (12 in, 24 out in the scripted server's answers).
  const auto rows = usage_rows();
  ASSERT_EQ(rows.size(), 5u);
  for (const auto& row : rows) {
    EXPECT_EQ(row[1], "1") << row[0];
    EXPECT_EQ(row[2], "12") << row[0];
    EXPECT_EQ(row[4], "0") << row[0];
  }
  const std::string log = service->log();
  EXPECT_EQ(log.find(kCloudKey), std::string::npos);
}

TEST_F(ModelGatewayTest, AutoExplainsAMissingOrUnreachableProvider) {
  start();
  set_default("openai", "https://api.openai.com", "gpt-4o-mini");
  auto keyless = service->post("/api/chat/auto", kHello, user);
  EXPECT_EQ(keyless.status, 503);
  EXPECT_NE(keyless.body.value("error", "").find("No hay proveedor de IA configurado"), std::string::npos) << keyless.text;

  set_default("ollama", "http://127.0.0.1:9", "llama3");
  auto down = service->post("/api/chat/auto", kHello, user);
  EXPECT_EQ(down.status, 502);
  EXPECT_NE(down.body.value("error", "").find("Ollama"), std::string::npos) << down.text;

  set_default("ollama", models.url(), "no-such-model");
  auto missing = service->post("/api/chat/auto", kHello, user);
  EXPECT_EQ(missing.status, 502);
  EXPECT_NE(missing.body.value("error", "").find("no-such-model"), std::string::npos) << missing.text;

  const struct {
    Json body;
    const char* why;
  } refused[] = {{{{"messages", Json::array()}}, "no messages"},
                 {{{"messages", {{{"role", "wizard"}, {"content", "x"}}}}}, "unknown role"},
                 {{{"messages", {{{"role", "user"}, {"content", "x"}}}}, {"max_tokens", 0}}, "max_tokens 0"},
                 {{{"messages", {{{"role", "user"}, {"content", 5}}}}}, "number content"}};
  for (const auto& c : refused) EXPECT_EQ(service->post("/api/chat/auto", c.body, user).status, 400) << c.why;
  EXPECT_EQ(service->post("/api/chat/auto", kHello).status, 401);
}

TEST_F(ModelGatewayTest, ASilentProviderIsDroppedInsteadOfHoldingTheRequest) {
  start({"--model-idle-seconds", "1", "--model-max-seconds", "3"});
  models.set_models("ollama", Json::array({"llama3"}));
  set_default("ollama", models.url(), "llama3");
  models.script("ollama.chat", {{"content", "tarde"}, {"delayMs", 8000}});
  const auto started = Clock::now();
  auto answer = service->post("/api/chat/auto", kHello, user);
  EXPECT_EQ(answer.status, 504) << answer.text;
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(6));

  // A stream that stops halfway ends with an error event instead of hanging.
  set_proxy_key("openai", kCloudKey);
  models.script("openai.chat", {{"content", Json::array({"uno ", "dos ", "tres"})}, {"gapMs", 4000}});
  Json request = kHello;
  request["provider"] = "openai";
  request["model"] = "gpt-4o-mini";
  request["stream"] = true;
  auto read = read_stream(service->port(), "/api/chat/proxy", user, request);
  EXPECT_EQ(read.status, 200);
  EXPECT_NE(read.body.find("\"error\""), std::string::npos) << read.body;
  EXPECT_LT(read.ended, std::chrono::seconds(6));
}

TEST_F(ModelGatewayTest, ProxyStreamsPiecesAsTheyArriveWithTheAdministratorsKey) {
  start();
  models.set_keys({{"openai", kGroqKey}});
  set_proxy_key("groq", kGroqKey);
  models.script("openai.chat", {{"content", Json::array({"Ho", "la", " desde", " Groq"})}, {"gapMs", 400}});
  Json request = kHello;
  request["provider"] = "groq";
  request["model"] = "llama-3.1-8b-instant";
  request["stream"] = true;
  auto read = read_stream(service->port(), "/api/chat/proxy", user, request);
  ASSERT_EQ(read.status, 200) << read.head << read.body;
  EXPECT_NE(read.head.find("text/event-stream"), std::string::npos);
  ASSERT_TRUE(read.first_body_byte);
  // Four pieces 400 ms apart: the first must be out long before the last one is sent.
  EXPECT_LT(*read.first_body_byte + std::chrono::milliseconds(800), read.ended);
  for (const char* piece : {"\"Ho\"", "\"la\"", "\" Groq\"", "[DONE]"}) EXPECT_NE(read.body.find(piece), std::string::npos) << piece;

  auto sent = models.requests("openai.chat");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["path"], "/openai/v1/chat/completions");
  EXPECT_EQ(sent[0]["headers"]["authorization"], "Bearer " + kGroqKey);
  EXPECT_FALSE(sent[0]["body"].contains("provider"));
  EXPECT_EQ(sent[0]["body"]["model"], "llama-3.1-8b-instant");

  EXPECT_EQ(read.body.find(kGroqKey), std::string::npos);
  EXPECT_EQ(service->log().find(kGroqKey), std::string::npos);
  const auto rows = usage_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "groq");
  EXPECT_EQ(rows[0][1], "1");
}

TEST_F(ModelGatewayTest, ProxyPassesProviderFailuresOnAsErrorMessage) {
  start();
  set_proxy_key("openai", kCloudKey);
  Json request = kHello;
  request["provider"] = "openai";
  request["model"] = "gpt-4o-mini";
  const struct {
    int upstream;
    int answered;
    bool stream;
  } cases[] = {{500, 502, true}, {429, 429, true}, {401, 502, false}, {400, 400, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.upstream);
    models.script("openai.chat", {{"status", c.upstream}, {"error", "fallo " + std::to_string(c.upstream)}});
    request["stream"] = c.stream;
    auto answer = service->post("/api/chat/proxy", request, user);
    EXPECT_EQ(answer.status, c.answered) << answer.text;
    EXPECT_NE(answer.body["error"].value("message", "").find("fallo " + std::to_string(c.upstream)), std::string::npos)
        << answer.text;
  }
  // Providers the proxy does not serve, and one whose key is not set.
  request["stream"] = false;
  request["provider"] = "file:///etc/passwd";
  EXPECT_EQ(service->post("/api/chat/proxy", request, user).status, 400);
  request["provider"] = "anthropic";
  auto keyless = service->post("/api/chat/proxy", request, user);
  EXPECT_EQ(keyless.status, 503);
  EXPECT_NE(keyless.body["error"].value("message", "").find("No hay proveedor"), std::string::npos);

  // A provider that cannot be reached at all.
  service.reset();
  service.emplace(dir.path() / "data", std::vector<std::string>{"--provider-urls", "openai=http://127.0.0.1:9/v1/chat/completions"});
  request["provider"] = "openai";
  request["stream"] = true;
  auto down = service->post("/api/chat/proxy", request, service->login("ana@example.com"));
  EXPECT_EQ(down.status, 502);
  EXPECT_NE(down.body["error"].value("message", "").find("No se pudo contactar con OpenAI"), std::string::npos) << down.text;
}

TEST_F(ModelGatewayTest, AProviderSlowToBeginGetsItsAnswerOrFailureInTheStream) {
  start();
  set_proxy_key("openai", kCloudKey);
  Json request = kHello;
  request["provider"] = "openai";
  request["model"] = "gpt-4o-mini";
  request["stream"] = true;
  models.script_all("openai.chat", Json::array({{{"content", Json::array({"tarde", " pero llega"})}, {"delayMs", 3000}},
                                                {{"status", 500}, {"error", "se cayó"}, {"delayMs", 3000}}}));
  auto late = read_stream(service->port(), "/api/chat/proxy", user, request);
  EXPECT_EQ(late.status, 200);
  EXPECT_NE(late.body.find("\" pero llega\""), std::string::npos) << late.body;
  EXPECT_EQ(late.body.find("\"error\""), std::string::npos) << late.body;

  auto failed = read_stream(service->port(), "/api/chat/proxy", user, request);
  EXPECT_EQ(failed.status, 200);
  EXPECT_NE(failed.body.find("se cayó"), std::string::npos) << failed.body;
  EXPECT_EQ(failed.body.rfind("data: {\"error\":{\"message\":", 0), 0u) << failed.body;
}

TEST_F(ModelGatewayTest, HugeOrDeeplyNestedBodiesAreRefusedBeforeAnyProviderCall) {
  start();
  set_proxy_key("openai", kCloudKey);
  const std::string deep = "{\"messages\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  const std::string huge = "{\"provider\":\"openai\",\"messages\":[{\"role\":\"user\",\"content\":\"" +
                           std::string(9u << 20, 'x') + "\"}]}";
  for (const char* path : {"/api/chat/auto", "/api/chat/proxy"}) {
    for (const std::string* body : {&deep, &huge}) {
      auto answer = service->send("POST", path, *body,
                                  {{"Authorization", "Bearer " + user}, {"Content-Type", "application/json"}});
      EXPECT_EQ(answer.status, 400) << path << " " << body->size();
    }
  }
  EXPECT_TRUE(models.requests("").empty());
  EXPECT_EQ(service->get("/api/auth/me", user).status, 200);
}

TEST_F(ModelGatewayTest, EachAccountHasItsOwnRequestBudget) {
  start({"--model-requests-per-minute", "3"});
  models.set_models("ollama", Json::array({"llama3"}));
  set_default("ollama", models.url(), "llama3");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(service->post("/api/chat/auto", kHello, user).status, 200) << i;
  auto refused = service->post("/api/chat/auto", kHello, user);
  EXPECT_EQ(refused.status, 429);
  EXPECT_NE(refused.body.value("error", "").find("Demasiadas peticiones"), std::string::npos);
  EXPECT_EQ(service->post("/api/chat/auto", kHello, ceo).status, 200) << "another account is not held back";
  EXPECT_EQ(models.requests("ollama.chat").size(), 4u);
}

TEST_F(ModelGatewayTest, SlowModelsLeaveHandlersForTheRestOfTheService) {
  start({"--threads", "2"});  // one handler may wait on a provider, the other stays free
  models.set_models("ollama", Json::array({"llama3"}));
  set_default("ollama", models.url(), "llama3");
  models.script("ollama.chat", {{"content", "lento"}, {"delayMs", 3000}});
  int slow_status = 0;
  std::thread slow([&] { slow_status = service->post("/api/chat/auto", kHello, user).status; });
  for (int i = 0; i < 100 && models.requests("ollama.chat").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  auto refused = service->post("/api/chat/auto", kHello, ceo);
  EXPECT_EQ(refused.status, 503) << refused.text;
  EXPECT_NE(refused.body.value("error", "").find("ocupado"), std::string::npos);
  EXPECT_EQ(service->get("/api/auth/me", ceo).status, 200) << "the rest of the service still answers";
  slow.join();
  EXPECT_EQ(slow_status, 200);
  EXPECT_EQ(service->post("/api/chat/auto", kHello, ceo).status, 200) << "the slot came back";
}

TEST_F(ModelGatewayTest, ParallelStreamsPerAccountAreCapped) {
  start({"--model-requests-per-minute", "100"});
  set_proxy_key("openai", kCloudKey);
  models.script("openai.chat", {{"content", Json::array({"a", "b"})}, {"gapMs", 1500}, {"repeat", 10}});
  Json request = kHello;
  request["provider"] = "openai";
  request["model"] = "gpt-4o-mini";
  request["stream"] = true;
  std::vector<std::thread> clients;
  std::vector<int> statuses(7);
  for (size_t i = 0; i < statuses.size(); ++i)
    clients.emplace_back([&, i] { statuses[i] = read_stream(service->port(), "/api/chat/proxy", user, request).status; });
  for (auto& client : clients) client.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 4);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), 3);
}

TEST_F(ModelGatewayTest, AClientThatHangsUpEndsTheProviderCall) {
  start();
  set_proxy_key("openai", kCloudKey);
  const Json pieces = Json::array({"uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "diez"});
  models.script("openai.chat", {{"content", pieces}, {"gapMs", 500}});
  Json request = kHello;
  request["provider"] = "openai";
  request["model"] = "gpt-4o-mini";
  request["stream"] = true;
  const auto started = Clock::now();
  auto read = read_stream(service->port(), "/api/chat/proxy", user, request, 1);
  EXPECT_EQ(read.status, 200);
  // Usage is counted when the provider call ends: ten pieces 500 ms apart would end after
  // 5 s, so a row well before that shows the call was cut when the client left.
  auto rows = usage_rows();
  while (rows.empty() && Clock::now() - started < std::chrono::milliseconds(4000)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    rows = usage_rows();
  }
  ASSERT_EQ(rows.size(), 1u) << "the call outlived its client";
  EXPECT_EQ(rows[0][4], "1") << "estimated, the provider sent no usage";
}

}  // namespace
}  // namespace companion::testing

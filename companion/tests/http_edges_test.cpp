// What arrives at the door: malformed and oversized bodies, unknown and unbuilt paths,
// browser origins.
#include <gtest/gtest.h>

#include "options.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

// Sends raw requests to a running service to check what it turns away: broken JSON, bodies that
// are too large or too deep, unknown paths and foreign browser origins. The body tests end by
// using the same session again, so a crash behind a correct-looking refusal would show. The last
// test needs no service; it calls parse_options with a made-up environment and checks which source
// of a setting wins.
class HttpEdges : public ::testing::Test {
 protected:
  TempDir dir;
  Service service{dir.path() / "data"};
};

TEST_F(HttpEdges, MalformedBodiesAnswer400WithAnError) {
  const std::string token = service.sign_up("ana@example.com");
  const std::string chat = service.post("/api/chats", {{"firstMessage", "x"}}, token).body["_id"];
  // The list mixes text that is not JSON, JSON that is not an object, bytes that are not UTF-8, a
  // valid object followed by a stray brace, and 100,000 unclosed arrays.
  const std::vector<std::string> bodies = {"{bad", "", "[]", "\"texto\"", "null", "42", "{\"email\": \"\xff\xfe\"}",
                                           "{\"a\":1}{", std::string(100000, '[')};
  // A real chat and a valid token are used so that the 400 comes from the body and not from a
  // missing record or session.
  const std::vector<std::pair<std::string, std::string>> targets = {
      {"POST", "/api/register"},      {"POST", "/api/login"},         {"POST", "/api/verify-email"},
      {"POST", "/api/reset-password"}, {"POST", "/api/forgot-password"}, {"POST", "/api/chats"},
      {"PUT", "/api/chats/" + chat},  {"POST", "/api/tasks"},         {"POST", "/api/verify-password-change"}};
  for (const auto& [method, path] : targets) {
    for (const auto& body : bodies) {
      auto answer = service.send(method, path, body, {{"Authorization", "Bearer " + token}});
      EXPECT_EQ(answer.status, 400) << method << " " << path << " " << body.substr(0, 40);
      // is_object comes first because looking up a key in an array or a text throws.
      EXPECT_TRUE(answer.body.is_object() && answer.body["error"].is_string()) << answer.text;
    }
  }
  EXPECT_EQ(service.get("/api/auth/me", token).status, 200) << "still serving";
}

TEST_F(HttpEdges, OversizedBodyAnswers400AndTheServiceGoesOn) {
  const std::string token = service.sign_up("ana@example.com");
  const std::string chat = service.post("/api/chats", {{"firstMessage", "x"}}, token).body["_id"];
  // Well-formed JSON with a single long text, so size is the only ground for refusal; the 4 MiB
  // twin below must pass, which puts the limit between the two.
  const std::string huge = "{\"messages\":[{\"role\":\"user\",\"text\":\"" + std::string(9 * 1024 * 1024, 'a') + "\"}]}";
  auto answer = service.send("PUT", "/api/chats/" + chat, huge, {{"Authorization", "Bearer " + token}});
  EXPECT_EQ(answer.status, 400);
  EXPECT_NE(answer.body.value("error", "").find("demasiado grande"), std::string::npos) << answer.text;
  EXPECT_EQ(service.get("/api/chats/" + chat, token).body["messages"], Json::array());
  const std::string fits = "{\"messages\":[{\"role\":\"user\",\"text\":\"" + std::string(4 * 1024 * 1024, 'a') + "\"}]}";
  EXPECT_EQ(service.send("PUT", "/api/chats/" + chat, fits, {{"Authorization", "Bearer " + token}}).status, 200);
}

// Nesting past what a recursive walk of the document survives is refused before it is built,
// on every endpoint; the body limits hold for unauthenticated callers before any handler runs.
TEST_F(HttpEdges, DeepNestingAndOversizedFormsAreRefusedAndTheServiceStaysUp) {
  const std::string token = service.sign_up("ana@example.com");
  const std::string chat = service.post("/api/chats", {{"firstMessage", "x"}}, token).body["_id"];
  // The brackets balance and the body is only some 140 KB, so depth alone can be the reason for
  // refusing it.
  const std::string deep = "{\"messages\":" + std::string(70000, '[') + std::string(70000, ']') + "}";
  auto answer = service.send("PUT", "/api/chats/" + chat, deep, {{"Authorization", "Bearer " + token}});
  EXPECT_EQ(answer.status, 400);
  EXPECT_NE(answer.body.value("error", "").find("anida demasiados niveles"), std::string::npos) << answer.text;
  // 200 arrays inside an object, an array and a message make 203 levels, which must still be
  // accepted.
  const std::string within = "{\"messages\":[{\"role\":\"user\",\"parts\":" + std::string(200, '[') + std::string(200, ']') + "}]}";
  EXPECT_EQ(service.send("PUT", "/api/chats/" + chat, within, {{"Authorization", "Bearer " + token}}).status, 200);

  // 8 MB of empty objects to the login form: refused for its size, not parsed.
  std::string flood = "[";
  // 4,194,303 pieces here and the last one below make 4,194,304 objects in 12,582,913 bytes.
  for (int i = 0; i < 4 * 1024 * 1024 - 1; ++i) flood += "{},";
  flood += "{}]";
  auto login = service.send("POST", "/api/login", flood);
  EXPECT_EQ(login.status, 400);
  // A login body that is an array would get 400 for its shape too, so the text is what shows that
  // the size check answered.
  EXPECT_NE(login.body.value("error", "").find("demasiado grande"), std::string::npos) << login.text.substr(0, 200);
  EXPECT_EQ(service.get("/api/auth/me", token).status, 200) << "still serving";
  // The one message is from the accepted write; the deep body left no trace.
  EXPECT_EQ(service.get("/api/chats/" + chat, token).body["messages"].size(), 1u);
}

TEST_F(HttpEdges, UnknownEndpointsAnswer404) {
  auto unknown = service.get("/api/nothing-here");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_FALSE(unknown.body.value("error", "").empty());
}

TEST_F(HttpEdges, OnlyTheInterfacesOriginsMayCallFromABrowser) {
  for (const std::string origin : {"app://localhost", "http://127.0.0.1:1420", "http://localhost:5173",
                                   "https://127.0.0.1:8443", "http://127.0.0.1"}) {
    auto preflight = service.send("OPTIONS", "/api/login", "",
                                  {{"Origin", origin}, {"Access-Control-Request-Method", "POST"},
                                   {"Access-Control-Request-Headers", "authorization, content-type"}});
    EXPECT_EQ(preflight.status, 204) << origin;
    EXPECT_EQ(preflight.header("Access-Control-Allow-Origin"), origin);
    EXPECT_NE(preflight.header("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
    // An empty object lacks the login fields, so 400 proves that the handler ran; the origin check
    // would have said 403.
    auto call = service.send("POST", "/api/login", "{}", {{"Origin", origin}});
    EXPECT_EQ(call.status, 400) << "allowed through to the handler: " << origin;
    EXPECT_EQ(call.header("Access-Control-Allow-Origin"), origin);
  }
  // Near misses: a known host as the start of a longer one, a port that is not a number, https on
  // localhost without a port, and the "null" origin.
  for (const std::string origin : {"http://evil.example", "http://127.0.0.1.evil.example", "http://localhost.evil:80",
                                   "null", "app://localhost.evil", "http://127.0.0.1:80a", "https://localhost"}) {
    auto preflight = service.send("OPTIONS", "/api/login", "", {{"Origin", origin}, {"Access-Control-Request-Method", "POST"}});
    EXPECT_EQ(preflight.status, 403) << origin;
    EXPECT_FALSE(preflight.headers.count("Access-Control-Allow-Origin")) << origin;
    // A browser sends simple requests without a preflight, so the refusal must also apply to the
    // POST itself.
    auto call = service.send("POST", "/api/register", "{}", {{"Origin", origin}});
    EXPECT_EQ(call.status, 403) << "a foreign page cannot even send a simple request: " << origin;
  }
}

TEST(Options, FlagsWinOverEnvironmentWhichWinsOverDefaults) {
  const std::map<std::string, std::string> env = {{"KELT_COMPANION_PORT", "4000"},
                                                  {"KELT_COMPANION_DATA_DIR", "/srv/kelt"},
                                                  {"KELT_SMTP_URL", "smtp://mail:25"},
                                                  {"KELT_SMTP_PASSWORD", "s3cret"}};
  // nullopt means unset, which lets parse_options fall back to its default. The lambda refers to
  // `env`, so the map has to outlive it.
  const Environment lookup = [&](const char* name) -> std::optional<std::string> {
    auto found = env.find(name);
    return found == env.end() ? std::nullopt : std::optional(found->second);
  };
  // Both spellings of a flag are covered, the value as the next argument and the value after an
  // equals sign. Port 4100 must beat the 4000 of the environment.
  const char* argv[] = {"kelt-companion", "--port", "4100", "--host=127.0.0.2"};
  auto options = parse_options(4, argv, lookup);
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->port, 4100);
  EXPECT_EQ(options->host, "127.0.0.2");
  EXPECT_EQ(options->data_dir, "/srv/kelt");
  EXPECT_EQ(options->mail.smtp_url, "smtp://mail:25");
  EXPECT_EQ(options->mail.smtp_password, "s3cret");

  const char* defaults[] = {"kelt-companion"};
  // An environment with nothing set, so the machine's real variables cannot influence the
  // defaults.
  auto plain = parse_options(1, defaults, [](const char*) { return std::optional<std::string>(); });
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->host, "127.0.0.1");
  EXPECT_EQ(plain->port, 3001);

  // A port above 65535, a flag without its value, a password given as a flag although the
  // environment may supply it, and zero threads.
  for (std::vector<const char*> bad : {std::vector<const char*>{"k", "--port", "70000"}, {"k", "--port"},
                                       {"k", "--smtp-password", "x"}, {"k", "--threads", "0"}}) {
    EXPECT_FALSE(parse_options(static_cast<int>(bad.size()), bad.data(), lookup)) << bad[1];
  }
  const std::string help = usage_text();
  for (const char* name : {"--host", "--port", "--data-dir", "--smtp-url", "--smtp-user", "--mail-from",
                           "KELT_COMPANION_PORT", "KELT_SMTP_PASSWORD"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace companion::testing

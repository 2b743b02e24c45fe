// The administrator's provider settings and user administration: only a CEO reaches them,
// provider keys are stored sealed under the settings key and leave only as a masked tail,
// and the service always keeps one administrator.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>

#include "attempt_limiter.h"
#include "code_key.h"
#include "database.h"
#include "mailer.h"
#include "options.h"
#include "provider_settings.h"
#include "secrets.h"
#include "service_harness.h"
#include "test_database.h"
#include "settings_vault.h"
#include "utc_time.h"

namespace companion::testing {
namespace {

const std::string kDefaultKey = "sk-proj-Q7vTopSecretDefaultKey-9RtW";
const std::string kGroqKey = "gsk_SecretGroqKeyValue_000111222-aZ3x";
const std::string kGeminiKey = "AIzaSecretGeminiKeyValue55566677-Pq4y";
const std::string kAnthropicKey = "sk-ant-SecretAnthropicKeyValue-888-Mn5u";

std::string tail(const std::string& key) { return "••••" + key.substr(key.size() - 4); }

std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CeoSettings : public ::testing::Test {
 protected:
  TempDir dir;
  std::optional<Service> service{std::in_place, dir.path() / "data"};
  std::string ceo = service->sign_up("ceo@example.com");
  std::string user = service->sign_up("ana@example.com");

  Answer put_settings(const Json& body) { return service->put("/api/ceo-settings", body, ceo); }
  Answer settings() { return service->get("/api/ceo-settings", ceo); }

  void save_all_keys() {
    auto saved = put_settings({{"defaultProvider",
                                {{"provider", "openai"},
                                 {"baseUrl", "https://api.openai.com/v1"},
                                 {"model", "gpt-4o-mini"},
                                 {"apiKey", kDefaultKey}}},
                               {"providerKeys", {{"groq", kGroqKey}, {"gemini", kGeminiKey}, {"anthropic", kAnthropicKey}}},
                               {"webSearchUrl", "https://search.example.com/api?q="}});
    ASSERT_EQ(saved.status, 200) << saved.text;
  }

  std::string user_id(const std::string& email) {
    for (const auto& entry : service->get("/api/users", ceo).body) {
      if (entry["email"] == email) return entry["_id"];
    }
    ADD_FAILURE() << "no user " << email;
    return "";
  }
};

TEST_F(CeoSettings, OnlyTheAdministratorReachesSettingsAndUsers) {
  const std::string ana = user_id("ana@example.com");
  struct Case {
    std::string method, path;
    Json body;
  };
  const std::vector<Case> cases = {
      {"GET", "/api/ceo-settings", nullptr},
      {"PUT", "/api/ceo-settings", {{"webSearchUrl", "https://evil.example/"}}},
      {"GET", "/api/users", nullptr},
      {"PUT", "/api/users/" + ana + "/role", {{"role", "CEO"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path);
    const std::string body = c.body.is_null() ? "" : c.body.dump();
    auto anonymous = service->send(c.method, c.path, body);
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_TRUE(anonymous.body["error"].is_string());
    auto plain_user = service->send(c.method, c.path, body, {{"Authorization", "Bearer " + user}});
    EXPECT_EQ(plain_user.status, 403);
    EXPECT_NE(plain_user.body.value("error", "").find("administrador"), std::string::npos) << plain_user.text;
  }
  EXPECT_EQ(settings().body["webSearchUrl"], "") << "a refused change leaves nothing behind";
  EXPECT_EQ(service->get("/api/auth/me", user).body["user"]["role"], "USER");
  EXPECT_EQ(settings().status, 200);
  EXPECT_EQ(service->get("/api/users", ceo).status, 200);
}

TEST_F(CeoSettings, NeverSetAnswersTheLocalDefault) {
  const Json expected = {{"defaultProvider",
                          {{"provider", "ollama"},
                           {"baseUrl", "http://127.0.0.1:11434"},
                           {"model", "llama3"},
                           {"keySet", false},
                           {"keyTail", ""}}},
                         {"providerKeys",
                          {{"openrouter", {{"keySet", false}, {"keyTail", ""}}},
                           {"groq", {{"keySet", false}, {"keyTail", ""}}},
                           {"gemini", {{"keySet", false}, {"keyTail", ""}}},
                           {"anthropic", {{"keySet", false}, {"keyTail", ""}}},
                           {"openai", {{"keySet", false}, {"keyTail", ""}}}}},
                         {"webSearchUrl", ""}};
  auto answer = settings();
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, expected) << answer.text;
}

TEST_F(CeoSettings, KeysAreSealedAtRestAndLeaveOnlyAsMaskedTails) {
  save_all_keys();
  const std::vector<std::string> keys = {kDefaultKey, kGroqKey, kGeminiKey, kAnthropicKey};
  for (const auto& answer : {settings(), put_settings({{"webSearchUrl", "https://search.example.com/api?q="}})}) {
    ASSERT_EQ(answer.status, 200) << answer.text;
    const auto& provider = answer.body["defaultProvider"];
    EXPECT_EQ(provider["provider"], "openai");
    EXPECT_EQ(provider["baseUrl"], "https://api.openai.com/v1");
    EXPECT_EQ(provider["model"], "gpt-4o-mini");
    EXPECT_EQ(provider["keySet"], true);
    EXPECT_EQ(provider["keyTail"], tail(kDefaultKey));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"groq", tail(kGroqKey)}, {"gemini", tail(kGeminiKey)}, {"anthropic", tail(kAnthropicKey)},
        {"openrouter", ""},       {"openai", ""}};
    for (const auto& [name, shown] : expected) {
      EXPECT_EQ(answer.body["providerKeys"][name]["keySet"], !shown.empty()) << name;
      EXPECT_EQ(answer.body["providerKeys"][name]["keyTail"], shown) << name;
    }
    EXPECT_EQ(answer.body["webSearchUrl"], "https://search.example.com/api?q=");
    for (const auto& key : keys) EXPECT_EQ(answer.text.find(key), std::string::npos) << key;
  }

  // Everything the service writes: the database with its journal, both key files, the outbox, the log.
  std::vector<std::pair<std::string, std::string>> written = {{"log", service->log()}};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(service->data_dir())) {
    if (entry.is_regular_file()) written.emplace_back(entry.path().filename().string(), file_text(entry.path()));
  }
  ASSERT_GE(written.size(), 4u);
  EXPECT_NE(service->log().find("provider settings changed"), std::string::npos) << "the change is logged";
  for (const auto& [name, text] : written) {
    for (const auto& key : keys) EXPECT_EQ(text.find(key), std::string::npos) << key << " found in " << name;
  }

  // A fresh nonce each time: the same key saved twice is stored differently.
  const auto sealed = [&] { return query_database(service->data_dir(), "SELECT sealed FROM provider_keys WHERE slot = 'groq'"); };
  const auto first = sealed();
  ASSERT_EQ(put_settings({{"providerKeys", {{"groq", kGroqKey}}}}).status, 200);
  const auto second = sealed();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first[0][0], second[0][0]);
}

TEST_F(CeoSettings, AbsentKeepsAKeyAndEmptyRemovesIt) {
  save_all_keys();
  struct Step {
    const char* name;
    Json change;
    std::string default_tail, groq_tail, gemini_tail;
  };
  const std::vector<Step> steps = {
      {"model only keeps the key", {{"defaultProvider", {{"model", "gpt-4.1"}}}}, tail(kDefaultKey), tail(kGroqKey), tail(kGeminiKey)},
      {"null key keeps it", {{"defaultProvider", {{"apiKey", nullptr}}}, {"providerKeys", {{"groq", nullptr}}}},
       tail(kDefaultKey), tail(kGroqKey), tail(kGeminiKey)},
      {"other provider keeps this one", {{"providerKeys", {{"gemini", ""}}}}, tail(kDefaultKey), tail(kGroqKey), ""},
      {"empty removes the default key", {{"defaultProvider", {{"apiKey", ""}}}}, "", tail(kGroqKey), ""},
      {"blank removes a provider key", {{"providerKeys", {{"groq", "  "}}}}, "", "", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    auto answer = put_settings(step.change);
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.body, settings().body);
    EXPECT_EQ(answer.body["defaultProvider"]["keyTail"], step.default_tail);
    EXPECT_EQ(answer.body["defaultProvider"]["keySet"], !step.default_tail.empty());
    EXPECT_EQ(answer.body["providerKeys"]["groq"]["keyTail"], step.groq_tail);
    EXPECT_EQ(answer.body["providerKeys"]["gemini"]["keyTail"], step.gemini_tail);
    EXPECT_EQ(answer.body["providerKeys"]["anthropic"]["keyTail"], tail(kAnthropicKey));
  }
  EXPECT_EQ(settings().body["defaultProvider"]["model"], "gpt-4.1");
  EXPECT_EQ(settings().body["defaultProvider"]["provider"], "openai");
  EXPECT_EQ(query_database(service->data_dir(), "SELECT slot FROM provider_keys"),
            (std::vector<std::vector<std::string>>{{"anthropic"}}))
      << "a removed key leaves no row behind";
  // A key too short to show a tail is still marked as set.
  auto short_key = put_settings({{"providerKeys", {{"openrouter", "abcdef"}}}});
  EXPECT_EQ(short_key.body["providerKeys"]["openrouter"], Json({{"keySet", true}, {"keyTail", "••••"}}));
}

TEST_F(CeoSettings, InvalidChangesAreRefusedWholeWithAReason) {
  save_all_keys();
  const Json before = settings().body;
  const std::string long_url = "https://example.com/" + std::string(481, 'a');
  struct Case {
    Json body;
    const char* says;
  };
  const std::vector<Case> cases = {
      {Json::object(), "Indica"},
      {{{"defaultProvider", "openai"}}, "debe ser un objeto"},
      {{{"defaultProvider", {{"provider", "skynet"}}}}, "no es válido"},
      {{{"defaultProvider", {{"provider", 7}}}}, "no es válido"},
      {{{"defaultProvider", {{"provider", "OpenAI"}}}}, "no es válido"},
      {{{"defaultProvider", {{"baseUrl", "ftp://files.example.com"}}}}, "http:// o https://"},
      {{{"defaultProvider", {{"baseUrl", "not a url"}}}}, "http:// o https://"},
      {{{"defaultProvider", {{"baseUrl", "http://"}}}}, "http:// o https://"},
      {{{"defaultProvider", {{"baseUrl", "https://user:pass@api.example.com"}}}}, "sin usuario ni clave"},
      {{{"defaultProvider", {{"baseUrl", "http://host:80x"}}}}, "http:// o https://"},
      {{{"defaultProvider", {{"baseUrl", "http://host name/"}}}}, "http:// o https://"},
      {{{"defaultProvider", {{"baseUrl", ""}}}}, "http:// o https://"},
      {{{"defaultProvider", {{"baseUrl", long_url}}}}, "500 caracteres"},
      {{{"defaultProvider", {{"model", ""}}}}, "200 caracteres"},
      {{{"defaultProvider", {{"model", std::string(201, 'm')}}}}, "200 caracteres"},
      {{{"defaultProvider", {{"apiKey", std::string(501, 'k')}}}}, "500 caracteres"},
      {{{"defaultProvider", {{"apiKey", 12345}}}}, "debe ser texto"},
      {{{"defaultProvider", {{"apiKey", "sk abc def"}}}}, "sin espacios"},
      {{{"providerKeys", "gsk_x"}}, "debe ser un objeto"},
      {{{"providerKeys", {{"mistral", "key"}}}}, "no admite el proveedor \"mistral\""},
      {{{"providerKeys", {{"groq", std::string(501, 'g')}}}}, "500 caracteres"},
      {{{"webSearchUrl", "javascript:alert(1)"}}, "o estar vacío"},
      {{{"webSearchUrl", 3}}, "o estar vacío"},
      // One bad part refuses the good ones with it.
      {{{"defaultProvider", {{"provider", "groq"}, {"apiKey", "gsk_new_key_that_must_not_be_saved"}}},
        {"webSearchUrl", "ftp://x"}},
       "webSearchUrl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump().substr(0, 120));
    auto answer = put_settings(c.body);
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(answer.body.value("error", "").find(c.says), std::string::npos) << answer.text;
  }
  EXPECT_EQ(settings().body, before);
  const std::vector<std::string> accepted = {"http://127.0.0.1:1234/v1", "HTTPS://api.groq.com/openai/v1",
                                             "http://[::1]:11434", "http://lm-studio.local"};
  for (const auto& url : accepted) {
    auto answer = put_settings({{"defaultProvider", {{"provider", "custom"}, {"baseUrl", url}}}});
    EXPECT_EQ(answer.status, 200) << url << " " << answer.text;
    EXPECT_EQ(answer.body["defaultProvider"]["baseUrl"], url);
  }
}

TEST_F(CeoSettings, TheSettingsKeyFileIsPrivateAndOutlivesARestart) {
  save_all_keys();
  const auto key_file = service->data_dir() / "settings.key";
  struct stat info{};
  ASSERT_EQ(::stat(key_file.c_str(), &info), 0) << "created at first start";
  EXPECT_EQ(info.st_size, 32);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(file_text(key_file), file_text(service->data_dir() / "code.key")) << "a key of its own";
  const Json before = settings().body;

  service.reset();
  service.emplace(dir.path() / "data");
  ceo = service->login("ceo@example.com");
  EXPECT_EQ(settings().body, before);

  // The service's own reading, as the gateway will use it: the keys come back whole.
  service.reset();
  ASSERT_TRUE(init_secrets());
  auto db = open_test_database(dir.path() / "data");
  auto vault = SettingsVault::load_or_create(key_file);
  auto code_key = CodeKey::load_or_create(dir.path() / "data" / "code.key");
  ASSERT_TRUE(db && vault && code_key);
  Mailer mailer(MailSettings{}, dir.path() / "data" / "outbox");
  PasswordHasher hasher(1, 8192, 1);
  ClientThrottle throttle(**db, "guess", 1, std::chrono::milliseconds(1000));
  ModelGateway models(**db, ModelSettings{});
  Services services{**db, mailer, hasher, throttle, *code_key, *vault, models};
  const auto current = default_provider(services);
  EXPECT_EQ(current.provider, "openai");
  EXPECT_EQ(current.base_url, "https://api.openai.com/v1");
  EXPECT_EQ(current.model, "gpt-4o-mini");
  EXPECT_EQ(current.api_key, kDefaultKey);
  const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
      {"groq", kGroqKey}, {"gemini", kGeminiKey}, {"anthropic", kAnthropicKey},
      {"openrouter", std::nullopt}, {"openai", std::nullopt}, {"default", std::nullopt}, {"mistral", std::nullopt}};
  for (const auto& [name, key] : expected) EXPECT_EQ(provider_key(services, name), key) << name;
}

TEST_F(CeoSettings, AnotherSettingsKeyCannotOpenTheSavedKeys) {
  save_all_keys();
  service.reset();
  const auto other_key = dir.path() / "elsewhere.key";
  service.emplace(dir.path() / "data", std::vector<std::string>{"--settings-key-file", other_key.string()});
  ceo = service->login("ceo@example.com");
  EXPECT_TRUE(std::filesystem::exists(other_key)) << "the flag's file is created";
  auto answer = settings();
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body["defaultProvider"]["keySet"], false);
  EXPECT_EQ(answer.body["defaultProvider"]["model"], "gpt-4o-mini") << "plain settings stay";
  for (const char* name : {"groq", "gemini", "anthropic"}) EXPECT_EQ(answer.body["providerKeys"][name]["keySet"], false);
  EXPECT_NE(service->log().find("cannot be decrypted with the settings key"), std::string::npos) << service->log();
}

TEST(SettingsKey, ADamagedKeyFileStopsTheServiceAtStart) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    const char* says;
  };
  const auto bytes = [](size_t count) {
    return [count](const std::filesystem::path& file) { std::ofstream(file, std::ios::binary) << std::string(count, 'k'); };
  };
  const std::vector<Case> cases = {
      {"empty", bytes(0), "it holds 0"},
      {"short", bytes(31), "it holds 31"},
      {"long", bytes(33), "it holds more"},
      {"unreadable", [](const auto& file) { std::filesystem::create_directories(file); }, "cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto data = dir.path() / "data";
    std::filesystem::create_directories(data);
    c.damage(data / "settings.key");
    try {
      Service service(data);
      ADD_FAILURE() << "the service started";
    } catch (const std::runtime_error& refused) {
      const std::string text = refused.what();
      EXPECT_NE(text.find("the settings key " + (data / "settings.key").string()), std::string::npos) << text;
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
  }
}

TEST(SettingsKey, FileComesFromTheFlagTheEnvironmentOrTheDataFolder) {
  struct Case {
    std::vector<const char*> argv;
    std::optional<std::string> variable;
    std::filesystem::path file;
  };
  const std::vector<Case> cases = {
      {{"k", "--data-dir", "/srv/kelt"}, std::nullopt, "/srv/kelt/settings.key"},
      {{"k", "--data-dir", "/srv/kelt"}, "/etc/kelt/settings.key", "/etc/kelt/settings.key"},
      {{"k", "--settings-key-file", "/run/k.key"}, "/etc/kelt/settings.key", "/run/k.key"},
      {{"k", "--settings-key-file="}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto options = parse_options(static_cast<int>(c.argv.size()), c.argv.data(), [&](const char* name) {
      return std::string_view(name) == "KELT_COMPANION_SETTINGS_KEY_FILE" ? c.variable : std::nullopt;
    });
    if (c.file.empty()) {
      EXPECT_FALSE(options) << "an empty file name is refused";
    } else {
      ASSERT_TRUE(options) << options.error();
      EXPECT_EQ(options->settings_key_file, c.file);
    }
  }
  EXPECT_NE(usage_text().find("--settings-key-file"), std::string::npos);
  EXPECT_NE(usage_text().find("KELT_COMPANION_SETTINGS_KEY_FILE"), std::string::npos);
}

TEST_F(CeoSettings, UsersListShowsEachAccountAndItsLastLogin) {
  ASSERT_EQ(service->post("/api/register", {{"email", "luis@example.com"}, {"password", "clave1234"}, {"firstName", "Luis"},
                                            {"lastName", "Gil"}, {"pseudonym", "lg"}})
                .status,
            201);
  service->take_code("luis@example.com");
  const std::string before = iso_time(now_ms() - 1);
  user = service->login("ana@example.com");
  auto answer = service->get("/api/users", ceo);
  ASSERT_EQ(answer.status, 200);
  ASSERT_EQ(answer.body.size(), 3u) << answer.text;
  struct Expected {
    const char* email;
    const char* role;
    bool verified;
    bool logged_in;
  };
  const std::vector<Expected> expected = {{"ceo@example.com", "CEO", true, true},
                                          {"ana@example.com", "USER", true, true},
                                          {"luis@example.com", "USER", false, false}};
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& entry = answer.body[i];
    SCOPED_TRACE(expected[i].email);
    EXPECT_EQ(entry["email"], expected[i].email);
    EXPECT_EQ(entry["role"], expected[i].role);
    EXPECT_EQ(entry["verified"], expected[i].verified);
    EXPECT_FALSE(entry.value("_id", "").empty());
    EXPECT_FALSE(entry.value("createdAt", "").empty());
    EXPECT_EQ(entry["lastLoginAt"].is_string(), expected[i].logged_in) << entry.dump();
    for (const char* hidden : {"password_hash", "passwordHash", "email_key"}) EXPECT_FALSE(entry.contains(hidden));
  }
  EXPECT_EQ(answer.body[2]["firstName"], "Luis");
  EXPECT_EQ(answer.body[2]["pseudonym"], "lg");
  EXPECT_GE(answer.body[1].value("lastLoginAt", ""), before) << "the login just made";
  EXPECT_LT(answer.body[0].value("lastLoginAt", ""), answer.body[1].value("lastLoginAt", ""));
}

TEST_F(CeoSettings, RolesChangeButTheLastAdministratorStays) {
  const std::string first = user_id("ceo@example.com");
  const std::string ana = user_id("ana@example.com");
  struct Case {
    const char* name;
    std::string* token;
    std::string id;
    Json body;
    int status;
    const char* says;  // the error, or the role answered
  };
  const std::vector<Case> cases = {
      {"the only CEO cannot step down", &ceo, first, {{"role", "USER"}}, 409, "último CEO"},
      {"missing user", &ceo, "999999", {{"role", "CEO"}}, 404, "no encontrado"},
      {"id that is no number", &ceo, "abc", {{"role", "CEO"}}, 404, "no encontrado"},
      {"unknown role", &ceo, ana, {{"role", "ADMIN"}}, 400, "\"CEO\" o \"USER\""},
      {"role missing", &ceo, ana, Json::object(), 400, "\"CEO\" o \"USER\""},
      {"promote", &ceo, ana, {{"role", "CEO"}}, 200, "CEO"},
      {"the new CEO demotes the first", &user, first, {{"role", "USER"}}, 200, "USER"},
      {"the first has lost the right", &ceo, ana, {{"role", "USER"}}, 403, "administrador"},
      {"and the new one is now the last", &user, ana, {{"role", "USER"}}, 409, "último CEO"},
      {"setting the same role again", &user, ana, {{"role", "CEO"}}, 200, "CEO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = service->put("/api/users/" + c.id + "/role", c.body, *c.token);
    EXPECT_EQ(answer.status, c.status) << answer.text;
    if (c.status == 200) {
      EXPECT_EQ(answer.body["role"], c.says);
      EXPECT_EQ(answer.body["_id"], c.id);
      EXPECT_EQ(answer.body["verified"], true);
    } else {
      EXPECT_NE(answer.body.value("error", "").find(c.says), std::string::npos) << answer.text;
    }
  }
  EXPECT_EQ(service->get("/api/auth/me", ceo).body["user"]["role"], "USER");
  EXPECT_EQ(service->get("/api/auth/me", user).body["user"]["role"], "CEO");
  EXPECT_EQ(service->get("/api/ceo-settings", user).status, 200);
  EXPECT_EQ(service->get("/api/ceo-settings", ceo).status, 403);
}

TEST_F(CeoSettings, TwoAdministratorsDemotingEachOtherAtOnceLeaveOne) {
  const std::string first = user_id("ceo@example.com");
  const std::string ana = user_id("ana@example.com");
  ASSERT_EQ(service->put("/api/users/" + ana + "/role", {{"role", "CEO"}}, ceo).status, 200);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    int a = 0, b = 0;
    std::thread one([&] { a = service->put("/api/users/" + ana + "/role", {{"role", "USER"}}, ceo).status; });
    std::thread two([&] { b = service->put("/api/users/" + first + "/role", {{"role", "USER"}}, user).status; });
    one.join();
    two.join();
    std::vector<int> statuses = {a, b};
    std::ranges::sort(statuses);
    // One demotion wins; the other finds either the last CEO (409) or that it lost the right (403).
    EXPECT_EQ(statuses[0], 200);
    EXPECT_TRUE(statuses[1] == 409 || statuses[1] == 403) << statuses[1];
    int administrators = 0;
    for (const auto& token : {ceo, user}) administrators += service->get("/api/auth/me", token).body["user"]["role"] == "CEO";
    ASSERT_EQ(administrators, 1);
    // Back to two administrators for the next round.
    const std::string& still = service->get("/api/auth/me", ceo).body["user"]["role"] == "CEO" ? ceo : user;
    ASSERT_EQ(service->put("/api/users/" + (still == ceo ? ana : first) + "/role", {{"role", "CEO"}}, still).status, 200);
  }
}

}  // namespace
}  // namespace companion::testing

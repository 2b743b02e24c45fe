/*
 * Follows the AI settings between the caller, a JSON file under the home folder and the keyring.
 * Saving moves a real key into the keyring and leaves a marker in the file; loading returns what
 * the file holds, marker included, and the key is fetched by a separate call. The tests start from
 * a FreshHome and often read the file directly, so its exact text, permissions and neighbours are
 * checked too.
 */
#include "config/ai_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "config/secret_store.h"
#include "keyring_session.h"

namespace {

namespace fs = std::filesystem;
using kelt::Json;
using kelt::test::FreshHome;
using kelt::test::remember_secret;

fs::path config_file(const FreshHome& home) { return home.path() / ".quillfencode" / "ai_config.json"; }

// Reads the raw bytes without using the code under test; a file that cannot be opened reads as
// empty.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The order of the members matters, because a test below compares the saved file as text.
Json record(const std::string& key) {
  Json r = Json::object();
  r["provider"] = "openai";
  r["name"] = "OpenAI";
  r["baseUrl"] = "https://api.openai.com/v1";
  r["model"] = "gpt-4o";
  r["apiKey"] = key;
  return r;
}

// A failed lookup is recorded and returned as "<error>", so the caller's comparison fails too.
std::string stored_key() {
  const auto r = kelt::get_ai_api_key();
  EXPECT_TRUE(r) << r.error();
  return r ? r->get<std::string>() : "<error>";
}

// Loading creates the settings folder but not the file.
TEST(AiConfig, WithoutAFileGivesTheDefaultAndWritesNothing) {
  FreshHome home;
  const auto r = kelt::get_ai_config();
  ASSERT_TRUE(r) << r.error();
  const std::string expected =
      "{\"provider\":\"ollama\",\"name\":\"Ollama (Local)\",\"baseUrl\":\"http://127.0.0.1:11434\","
      "\"model\":\"llama3\",\"apiKey\":\"\"}";
  EXPECT_EQ(r->dump(), expected);
  EXPECT_TRUE(fs::is_directory(home.path() / ".quillfencode"));
  EXPECT_FALSE(fs::exists(config_file(home)));
}

// Loading does not insist on an object, and members come back in the file's order: "z" stays ahead
// of "a".
TEST(AiConfig, StoredValueIsReturnedUnchanged) {
  const std::vector<std::string> texts = {"{}", "[1,\"dos\",null]", "42",
                                          R"({"z":1,"apiKey":"__keychain__","a":{"y":2,"b":3}})"};
  for (const auto& text : texts) {
    FreshHome home;
    write(config_file(home), text);
    const auto r = kelt::get_ai_config();
    ASSERT_TRUE(r) << text << ": " << r.error();
    EXPECT_EQ(r->dump(), text);
  }
}

TEST(AiConfig, UnreadableContentFailsWithoutQuotingIt) {
  // Empty, cut off, a key typed without quotes, and a byte that is not UTF-8. Parser messages tend
  // to quote the text they stopped at, which for the third would put the key into the error.
  const std::vector<std::string> texts = {"", "{\"provider\": ", "{\"apiKey\": sk-typed-by-hand-4242}",
                                          "{\"a\":\"\xff\"}"};
  for (const auto& text : texts) {
    FreshHome home;
    write(config_file(home), text);
    const auto r = kelt::get_ai_config();
    ASSERT_FALSE(r) << text;
    EXPECT_FALSE(r.error().empty());
    EXPECT_EQ(r.error().find("sk-typed"), std::string::npos) << r.error();
  }
}

// The deep file has to be refused by the parser's depth limit, and the pipe before a read could
// wait for a writer.
TEST(AiConfig, HostileFilesFailWithoutCrashingOrWaiting) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string error;
  } cases[] = {
      {"nested_100000_deep",
       [](const fs::path& file) { write(file, std::string(100'000, '[') + std::string(100'000, ']')); },
       "JSON nested deeper than 256 levels"},
      {"pipe",
       [](const fs::path& file) {
         fs::create_directories(file.parent_path());
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       },
       "not a regular file"},
  };
  for (const auto& c : cases) {
    FreshHome home;
    c.make(config_file(home));
    ::alarm(20);  // a regression waits for a writer forever: end the test instead
    const auto r = kelt::get_ai_config();
    ::alarm(0);
    EXPECT_EQ(r ? "<success>" : r.error(), c.error) << c.name;
  }
}

TEST(AiConfig, RealKeyGoesToTheKeyringAndTheFileKeepsTheMarker) {
  FreshHome home;
  const std::string key = "sk-live-0a1b2c3d4e5f";
  remember_secret(key);
  ASSERT_TRUE(kelt::save_ai_config(record(key)));

  // The layout is part of the check: two spaces of indent, the members in their given order and no
  // newline at the end.
  EXPECT_EQ(slurp(config_file(home)),
            "{\n"
            "  \"provider\": \"openai\",\n"
            "  \"name\": \"OpenAI\",\n"
            "  \"baseUrl\": \"https://api.openai.com/v1\",\n"
            "  \"model\": \"gpt-4o\",\n"
            "  \"apiKey\": \"__keychain__\"\n"
            "}");
  struct stat info {};
  ASSERT_EQ(::stat(config_file(home).c_str(), &info), 0);
  // Readable and writable by the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(config_file(home).parent_path()), fs::directory_iterator()), 1)
      << "no temporary file left behind";

  const auto loaded = kelt::get_ai_config();
  ASSERT_TRUE(loaded);
  // Loading gives back the marker and not the key, which is read separately below.
  EXPECT_EQ(*loaded, record("__keychain__"));
  EXPECT_EQ(stored_key(), key);
  EXPECT_EQ(kelt::test::secret_tool_lookup("ai_api_key"), key);
}

// Neither an empty key nor the marker erases what the keyring holds, though the file records
// whichever was given. The spaces around the key check that it is stored untrimmed.
TEST(AiConfig, EmptyKeyOrMarkerLeavesTheStoredKey) {
  FreshHome home;
  const std::string key = "  sk-with-spaces-77aa  ";
  remember_secret("sk-with-spaces-77aa");
  ASSERT_TRUE(kelt::save_ai_config(record(key)));
  EXPECT_EQ(stored_key(), key);

  ASSERT_TRUE(kelt::save_ai_config(record("")));
  EXPECT_EQ(kelt::get_ai_config().value()["apiKey"], "");
  EXPECT_EQ(stored_key(), key);

  ASSERT_TRUE(kelt::save_ai_config(record("__keychain__")));
  EXPECT_EQ(kelt::get_ai_config().value()["apiKey"], "__keychain__");
  EXPECT_EQ(stored_key(), key);
}

TEST(AiConfig, OtherValuesAreStoredAsGiven) {
  FreshHome home;
  // Here apiKey is a number, so there is no key text to move and it stays in the file. The loop
  // also covers an array, a bare string and null.
  Json odd = Json::object();
  odd["apiKey"] = 12345;
  odd["extra"] = Json::array({"x", true});
  odd["provider"] = "gemini";
  for (const Json& value : {odd, Json::array({1, 2}), Json("texto"), Json()}) {
    ASSERT_TRUE(kelt::save_ai_config(value));
    const auto loaded = kelt::get_ai_config();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->dump(), value.dump());
  }
}

// The second text is two bytes long after one of more than 4000, so writing over the old file
// without shortening it would leave a tail.
TEST(AiConfig, SaveReplacesTheWholeFile) {
  FreshHome home;
  Json longer = record("");
  longer["notes"] = std::string(4000, 'n');
  ASSERT_TRUE(kelt::save_ai_config(longer));
  ASSERT_TRUE(kelt::save_ai_config(Json::object()));
  EXPECT_EQ(slurp(config_file(home)), "{}");
}

TEST(AiConfig, KeyIsSharedWithTheCredentialStore) {
  FreshHome home;
  ASSERT_TRUE(kelt::save_secure_credential("ai_api_key", "shared-key-5d6e7f80"));
  remember_secret("shared-key-5d6e7f80");
  EXPECT_EQ(stored_key(), "shared-key-5d6e7f80");
  // A credential under another name must not change the AI key.
  ASSERT_TRUE(kelt::save_secure_credential("kelt_openai_key", "not-the-ai-key-1234"));
  EXPECT_EQ(stored_key(), "shared-key-5d6e7f80");

  ASSERT_TRUE(kelt::delete_secure_credential("ai_api_key"));
  // A deleted key reads as an empty string, not as an error.
  const auto none = kelt::get_ai_api_key();
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, "");
}

TEST(AiConfig, WriteFailureIsReported) {
  FreshHome home;
  write(home.path() / "not-a-folder", "x");
  // With a regular file as HOME the settings folder cannot be made, even by root, whom a
  // permission check would not stop. The empty key leaves nothing for the keyring, so the error
  // comes from the file side.
  setenv("HOME", (home.path() / "not-a-folder").c_str(), 1);
  const auto r = kelt::save_ai_config(record(""));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Not a directory");
}

}  // namespace

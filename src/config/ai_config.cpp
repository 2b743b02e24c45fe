/*
 * Keeps the AI settings in a JSON file and the API key in the keyring. Saving moves a typed key
 * into the keyring and leaves a marker in its place, so the file holds no key that went through
 * this path. Loading returns the file as it stands, marker included, and the key itself is fetched
 * by a separate call.
 */
#include "config/ai_config.h"

#include <system_error>

#include "common/atomic_write.h"
#include "common/bounded_json.h"
#include "common/file_reader.h"
#include "common/utf8.h"
#include "config/config_path.h"
#include "config/keyring.h"

namespace kelt {
namespace {

constexpr const char* kKeyAccount = "ai_api_key";
// Stands in the file for a key held in the keyring. A page that loads the settings and saves them
// back sends this text, which must not be stored as the key.
constexpr const char* kKeychainMarker = "__keychain__";

Json default_config() {
  Json config = Json::object();
  config["provider"] = "ollama";
  config["name"] = "Ollama (Local)";
  config["baseUrl"] = "http://127.0.0.1:11434";
  config["model"] = "llama3";
  config["apiKey"] = "";
  return config;
}

Expected<std::string> read_text(const std::filesystem::path& path) {
  KELT_TRY(content, read_whole_file(path.string()));
  // JSON text must be UTF-8, so bad bytes are refused before parsing.
  if (!is_valid_utf8(content)) return fail("stream did not contain valid UTF-8");
  return content;
}

// The parser quotes what it last read; that could be a key someone typed into the file by hand.
std::string without_quoted_input(std::string message) {
  // Cuts from the quote to the end, so "syntax error; last read: 'abc'" becomes "syntax error".
  if (const auto at = message.find("; last read: "); at != std::string::npos) message.erase(at);
  return message;
}

}  // namespace

Result get_ai_config() {
  const auto path = get_config_path();
  std::error_code missing;
  (void)std::filesystem::status(path, missing);
  // A file that does not exist yet also sets the error code, so a first run gets the defaults.
  if (missing) return default_config();
  KELT_TRY(text, read_text(path));
  auto config = parse_bounded_json(text);
  if (config) return std::move(*config);
  // A crossed limit is reported at once, since the full parser has no such limits; only a syntax
  // error goes on to it.
  if (config.error() != JsonRejection::syntax) return fail(describe(config.error()));
  // The text keeps within the limits up to its first mistake, so the full parser can safely say
  // where that mistake is.
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return fail(without_quoted_input(e.what()));
  }
}

Result save_ai_config(const Json& config) {
  Json copy = config;
  if (copy.is_object()) {
    const auto key = copy.find("apiKey");
    if (key != copy.end() && key->is_string()) {
      const auto& text = key->get_ref<const std::string&>();
      // An empty key or the marker goes into the file as is and leaves the keyring item untouched.
      if (!text.empty() && text != kKeychainMarker) {
        // The keyring comes first: if it refuses the key, the file on disk stays unchanged.
        if (auto stored = keyring::store(kKeyAccount, text); !stored) return fail(stored.error());
        *key = kKeychainMarker;
      }
    }
  }
  const auto path = get_config_path();
  std::string text;
  try {
    // dump throws when a string is not valid UTF-8, and nothing has been written by then.
    text = copy.dump(2);
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
  if (auto written = write_file_atomically(path.string(), text, kPrivateFile); !written) return fail(written.error());
  return Json();
}

Result get_ai_api_key() {
  KELT_TRY(key, keyring::lookup(kKeyAccount));
  return Json(key.value_or(""));
}

}  // namespace kelt

// The administrator's provider settings: the default model provider for everybody, keys for
// the proxied providers and the web search address. Keys are sealed by the settings vault
// before they reach the database and only ever leave an answer as a masked tail.
#include <algorithm>
#include <array>
#include <map>

#include "log.h"
#include "owned_records.h"
#include "plain_text.h"
#include "provider_settings.h"
#include "routes.h"
#include "sessions.h"

namespace companion {
namespace {

// The names accepted as the default provider; only those in the shorter list below can also have a
// key slot of their own.
constexpr std::array<std::string_view, 12> kProviders = {"ollama", "lmstudio", "gpt4all", "openai",  "anthropic", "gemini",
                                                         "groq",   "mistral",  "deepseek", "xai", "openrouter", "custom"};
constexpr std::array<std::string_view, 5> kProxiedProviders = {"openrouter", "groq", "gemini", "anthropic", "openai"};
constexpr size_t kMaxUrlChars = 500;
// Measured with char_count, so an accented letter is not counted by its bytes; the address and key
// limits compare byte sizes.
constexpr size_t kMaxModelChars = 200;
constexpr size_t kMaxKeyChars = 500;
// Shorter keys show no tail at all: four characters of a short key would be too much of it.
constexpr size_t kShortestKeyWithTail = 12;
constexpr const char* kMask = "••••";

// Stored names: settings rows and provider key slots.
constexpr const char* kProviderSetting = "default_provider";
constexpr const char* kBaseUrlSetting = "default_base_url";
constexpr const char* kModelSetting = "default_model";
constexpr const char* kWebSearchSetting = "web_search_url";
// This slot shares the provider_keys table with the proxied providers. Its name must stay out of
// kProxiedProviders, or that provider's key and the default one would overwrite each other.
constexpr const char* kDefaultKeySlot = "default";

template <size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

template <size_t N>
std::string listed(const std::array<std::string_view, N>& names) {
  std::string text;
  for (const auto name : names) text += (text.empty() ? "" : ", ") + std::string(name);
  return text;
}

// Checks the form of an address without contacting it: size, characters, scheme, then host and
// port. The text is only judged, not normalised, so callers store it as it was typed.
bool is_web_url(std::string_view url) {
  if (url.size() > kMaxUrlChars) return false;
  // Admits visible ASCII only, which keeps spaces, line breaks and other control characters out of
  // the stored address.
  if (!std::all_of(url.begin(), url.end(), [](char c) { return c > 0x20 && c < 0x7f; })) return false;
  std::string lowered(url.substr(0, std::min<size_t>(url.size(), 8)));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  // The value is the length of the prefix to skip, with 0 meaning that neither scheme matched.
  const size_t scheme = lowered.starts_with("https://") ? 8 : lowered.starts_with("http://") ? 7 : 0;
  if (scheme == 0) return false;
  const auto rest = url.substr(scheme);
  // The authority ends at the first slash, question mark or hash, so an '@' later in the path or
  // query does not cause a refusal.
  const auto authority = rest.substr(0, rest.find_first_of("/?#"));
  // A user name or password inside the address would be a secret stored in plain text.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority, port;
  // An IPv6 host contains colons itself, so it must be in brackets and its port is looked for only
  // after the closing one. "[]" is refused through close == 1, and anything but a colon after the
  // bracket is refused too.
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      port = authority.substr(close + 2);
      if (port.empty()) return false;
    }
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    // Splits at the first colon. An IPv6 address without brackets therefore leaves more colons in
    // the port, and the digit check below turns it down.
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty()) return false;
  }
  if (host.empty() || port.size() > 5) return false;
  // An address without a port leaves this empty, and all_of accepts an empty range; a colon with
  // nothing after it was already refused above.
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return host.front() == '[' || std::all_of(host.begin(), host.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
         });
}

// ---- stored values ----

struct Stored {
  // std::less<> lets find() take a string_view directly, which the lookups in setting() and
  // open_key() rely on.
  std::map<std::string, std::string, std::less<>> settings;
  std::map<std::string, std::string, std::less<>> sealed_keys;

  // The fallback applies only when there is no row; a stored empty value is returned as it is.
  std::string setting(std::string_view name, std::string fallback) const {
    const auto found = settings.find(name);
    return found == settings.end() ? std::move(fallback) : found->second;
  }
};

// Copies both tables into memory in one go. Keys stay sealed in the copy, and open_key decrypts
// one when it is asked for.
kelt::Expected<Stored> read_stored(Connection& db) {
  Stored stored;
  KELT_TRY(settings, db.query("SELECT name, value FROM settings"));
  for (const auto& row : settings) stored.settings.emplace(row.text("name"), row.text("value"));
  KELT_TRY(keys, db.query("SELECT slot, sealed FROM provider_keys"));
  for (const auto& row : keys) stored.sealed_keys.emplace(row.text("slot"), row.text("sealed"));
  return stored;
}

// Gives nullopt both for a slot without a key and for a key the vault cannot open. Callers treat
// the two alike, and only the second leaves a log line.
std::optional<std::string> open_key(const Services& services, const Stored& stored, std::string_view slot) {
  const auto found = stored.sealed_keys.find(slot);
  if (found == stored.sealed_keys.end()) return std::nullopt;
  auto key = services.settings_vault.open(found->second);
  if (!key) {
    log_line("warning: the saved provider key \"" + std::string(slot) +
             "\" cannot be decrypted with the settings key; the administrator must enter it again");
  }
  return key;
}

// Describes a key without revealing it. A 16-character key ending in "wxyz" gives the mask
// followed by "wxyz", while one of 11 characters gives the mask alone. A missing key has an empty
// tail, so the mask itself shows that something is saved.
kelt::Json masked(const std::optional<std::string>& key) {
  if (!key) return {{"keySet", false}, {"keyTail", ""}};
  const bool with_tail = key->size() >= kShortestKeyWithTail;
  return {{"keySet", true}, {"keyTail", kMask + (with_tail ? key->substr(key->size() - 4) : std::string())}};
}

// A default-constructed DefaultProvider supplies the value of each setting that has no row yet.
DefaultProvider default_from(const Services& services, const Stored& stored) {
  DefaultProvider fallback;
  return DefaultProvider{.provider = stored.setting(kProviderSetting, fallback.provider),
                         .base_url = stored.setting(kBaseUrlSetting, fallback.base_url),
                         .model = stored.setting(kModelSetting, fallback.model),
                         .api_key = open_key(services, stored, kDefaultKeySlot)};
}

// Builds the answer of both endpoints, so a client sees the same shape after reading and after
// saving. A key that cannot be decrypted appears as not set, which matches the log's request to
// enter it again.
kelt::Json settings_json(const Services& services, const Stored& stored) {
  const auto current = default_from(services, stored);
  kelt::Json provider = {{"provider", current.provider}, {"baseUrl", current.base_url}, {"model", current.model}};
  // Merges keySet and keyTail into the provider object; the opened key itself is not copied into
  // it.
  provider.update(masked(current.api_key));
  kelt::Json keys = kelt::Json::object();
  // Every proxied provider gets an entry, with keySet false when it has no usable key.
  for (const auto name : kProxiedProviders) keys[std::string(name)] = masked(open_key(services, stored, name));
  return {{"defaultProvider", std::move(provider)},
          {"providerKeys", std::move(keys)},
          {"webSearchUrl", stored.setting(kWebSearchSetting, "")}};
}

// ---- a change ----

struct Change {
  // An empty optional means the request did not mention the setting, and save_setting then leaves
  // its row alone.
  std::optional<std::string> provider, base_url, model, web_search_url;
  std::map<std::string, std::string> keys;  // slot → new key, "" removes it
  std::vector<std::string> parts;           // what changed, for the log; never a value
};

// A key as pasted: surrounding blanks go, and what is left must be printable ASCII without
// spaces, since it ends up in a request header.
Step<std::string> key_member(const kelt::Json& value, const std::string& field) {
  if (!value.is_string()) return std::unexpected(error_reply(400, "El campo \"" + field + "\" debe ser texto."));
  const std::string raw = value.get<std::string>();
  const auto first = raw.find_first_not_of(" \t\r\n");
  // "  abc \n" has its first visible character at 2 and its last at 4, so three characters are
  // kept. A paste of blanks only becomes "", which has the same effect as sending "": the saved
  // key is removed.
  const std::string key = first == std::string::npos ? "" : raw.substr(first, raw.find_last_not_of(" \t\r\n") - first + 1);
  // Measured after trimming, so pasted blanks do not count towards the limit.
  if (key.size() > kMaxKeyChars) {
    return std::unexpected(error_reply(400, "La clave de \"" + field + "\" admite como máximo 500 caracteres."));
  }
  if (!std::all_of(key.begin(), key.end(), [](char c) { return c > 0x20 && c < 0x7f; })) {
    return std::unexpected(error_reply(400, "La clave de \"" + field + "\" solo puede tener caracteres visibles, sin espacios."));
  }
  return key;
}

// Each kind of failure gets the same message, which states the whole rule. `may_be_empty` changes
// both the check and the wording.
Step<std::string> url_member(const kelt::Json& value, const std::string& field, bool may_be_empty) {
  const std::string rule = "El campo \"" + field + "\" debe ser una dirección http:// o https:// válida" +
                           (may_be_empty ? " o estar vacío" : "") +
                           ", de como máximo 500 caracteres y sin usuario ni clave.";
  if (!value.is_string()) return std::unexpected(error_reply(400, rule));
  const std::string url = value.get<std::string>();
  if ((url.empty() && may_be_empty) || is_web_url(url)) return url;
  return std::unexpected(error_reply(400, rule));
}

Step<void> read_default_provider(const kelt::Json& body, Change& change) {
  // The caller must have checked that the member exists, because the body is const and indexing
  // cannot create it.
  const auto& given = body["defaultProvider"];
  if (!given.is_object()) return std::unexpected(error_reply(400, "El campo \"defaultProvider\" debe ser un objeto."));
  // Absent and null both mean "keep what is saved", here and for the other members of this object.
  if (auto found = given.find("provider"); found != given.end() && !found->is_null()) {
    if (!found->is_string() || !one_of(kProviders, found->get<std::string>())) {
      return std::unexpected(error_reply(400, "El proveedor de \"defaultProvider.provider\" no es válido. Usa uno de: " +
                                                  listed(kProviders) + "."));
    }
    change.provider = found->get<std::string>();
  }
  if (auto found = given.find("baseUrl"); found != given.end() && !found->is_null()) {
    auto url = url_member(*found, "defaultProvider.baseUrl", false);
    if (!url) return std::unexpected(std::move(url.error()));
    change.base_url = std::move(*url);
  }
  if (auto found = given.find("model"); found != given.end() && !found->is_null()) {
    // A value that is not text becomes "" and so ends in the same refusal as an empty model name.
    const std::string model = found->is_string() ? one_line(found->get<std::string>()) : "";
    if (model.empty() || char_count(model) > kMaxModelChars) {
      return std::unexpected(
          error_reply(400, "El campo \"defaultProvider.model\" debe ser un texto no vacío de como máximo 200 caracteres."));
    }
    change.model = model;
  }
  // Absent (or null) keeps the saved key; "" removes it.
  if (auto found = given.find("apiKey"); found != given.end() && !found->is_null()) {
    auto key = key_member(*found, "defaultProvider.apiKey");
    if (!key) return std::unexpected(std::move(key.error()));
    // An empty string is kept as a map entry on purpose: save_key takes it as the order to delete
    // the row.
    change.keys[kDefaultKeySlot] = std::move(*key);
  }
  // The log gets one name for the whole object, whichever of its members were given.
  change.parts.push_back("defaultProvider");
  return {};
}

Step<void> read_provider_keys(const kelt::Json& body, Change& change) {
  const auto& given = body["providerKeys"];
  if (!given.is_object()) return std::unexpected(error_reply(400, "El campo \"providerKeys\" debe ser un objeto."));
  for (const auto& [name, value] : given.items()) {
    // The name is checked before the value, so an unknown provider is refused even when its value
    // is null. This also keeps "default" from being written through this object.
    if (!one_of(kProxiedProviders, name)) {
      return std::unexpected(error_reply(400, "\"providerKeys\" no admite el proveedor \"" + name +
                                                  "\". Usa: " + listed(kProxiedProviders) + "."));
    }
    if (value.is_null()) continue;
    auto key = key_member(value, "providerKeys." + name);
    if (!key) return std::unexpected(std::move(key.error()));
    change.keys[name] = std::move(*key);
    change.parts.push_back("providerKeys." + name);
  }
  return {};
}

// Collects the whole request before anything is stored. The first invalid member returns its error
// and the partly filled Change is discarded, so a request is either valid as a whole or has no
// effect.
Step<Change> read_change(const kelt::Json& body) {
  Change change;
  const bool any = body.contains("defaultProvider") || body.contains("providerKeys") || body.contains("webSearchUrl");
  if (!any) return std::unexpected(error_reply(400, "Indica \"defaultProvider\", \"providerKeys\" o \"webSearchUrl\"."));
  if (body.contains("defaultProvider")) {
    if (auto read = read_default_provider(body, change); !read) return std::unexpected(std::move(read.error()));
  }
  if (body.contains("providerKeys")) {
    if (auto read = read_provider_keys(body, change); !read) return std::unexpected(std::move(read.error()));
  }
  if (body.contains("webSearchUrl")) {
    // A null is refused here because url_member wants text; an empty string is the way to clear
    // the address.
    auto url = url_member(body["webSearchUrl"], "webSearchUrl", true);
    if (!url) return std::unexpected(std::move(url.error()));
    change.web_search_url = std::move(*url);
    change.parts.push_back("webSearchUrl");
  }
  return change;
}

kelt::Expected<void> save_setting(Connection& db, const char* name, const std::optional<std::string>& value) {
  // Lets put_settings pass every setting without first asking which ones the request contained.
  if (!value) return {};
  KELT_CHECK(db.run("INSERT INTO settings (name, value, updated_at) VALUES (?, ?, ?) "
                    "ON CONFLICT(name) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
                    {std::string(name), *value, now_ms()}));
  return {};
}

// Replaces, adds or removes the key of one slot, inside the transaction of the caller.
kelt::Expected<void> save_key(Connection& db, const SettingsVault& vault, const std::string& slot, const std::string& key) {
  // The row has to go: a sealed empty string would still open as a key, and masked() would report
  // keySet as true.
  if (key.empty()) {
    KELT_CHECK(db.run("DELETE FROM provider_keys WHERE slot = ?", {slot}));
    return {};
  }
  // The key is sealed before it is bound, so the statement receives only the sealed form.
  KELT_CHECK(db.run("INSERT INTO provider_keys (slot, sealed, updated_at) VALUES (?, ?, ?) "
                    "ON CONFLICT(slot) DO UPDATE SET sealed = excluded.sealed, updated_at = excluded.updated_at",
                    {slot, vault.seal(key), now_ms()}));
  return {};
}

// ---- endpoints ----

Reply get_settings(Services& services, const http::Request& request) {
  // Comes before any settings are read, so a caller who is not authenticated as the administrator
  // gets the error reply and nothing else.
  COMPANION_TRY(session, authenticate_ceo(services, request));
  return with_connection(services, [&](Connection& db) -> Reply {
    COMPANION_TRY(stored, read_stored(db));
    return json_reply(200, settings_json(services, stored));
  });
}

// Authentication, parsing and validation all finish before the write transaction is opened, so a
// bad request does not start one. The settings and keys are then saved together in that
// transaction.
Reply put_settings(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate_ceo(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(change, read_change(body));
  return in_write_transaction(services, [&](Connection& db) -> Reply {
    COMPANION_CHECK(save_setting(db, kProviderSetting, change.provider));
    COMPANION_CHECK(save_setting(db, kBaseUrlSetting, change.base_url));
    COMPANION_CHECK(save_setting(db, kModelSetting, change.model));
    COMPANION_CHECK(save_setting(db, kWebSearchSetting, change.web_search_url));
    for (const auto& [slot, key] : change.keys) COMPANION_CHECK(save_key(db, services.settings_vault, slot, key));
    // Read back on the same connection, so the answer includes the values just written as well as
    // the ones left unchanged.
    COMPANION_TRY(stored, read_stored(db));
    std::string parts;
    for (const auto& part : change.parts) parts += (parts.empty() ? "" : ", ") + part;
    // Lists the names of the changed parts and who changed them, but no values, since some of them
    // are keys.
    log_line("provider settings changed by user " + std::to_string(session.user.id) + ": " + parts);
    return json_reply(200, settings_json(services, stored));
  });
}

// Stored holds its own copies of the rows, so it stays usable after the connection lease ends with
// this function.
kelt::Expected<Stored> stored_now(Services& services) {
  KELT_TRY(lease, services.db.connection());
  return read_stored(*lease);
}

}  // namespace

// Reads the database on each call, so a saved change applies to the next caller without a restart.
// If the read fails, the built-in defaults are returned and the log is the only sign of it.
DefaultProvider default_provider(Services& services) {
  auto stored = stored_now(services);
  if (!stored) {
    log_line("cannot read the provider settings: " + stored.error());
    return DefaultProvider{};
  }
  return default_from(services, *stored);
}

std::optional<std::string> provider_key(Services& services, std::string_view provider) {
  // Names outside the proxied list are turned away before the database is touched, which also
  // keeps the "default" slot out of reach through this function.
  if (!one_of(kProxiedProviders, provider)) return std::nullopt;
  auto stored = stored_now(services);
  if (!stored) {
    log_line("cannot read the provider settings: " + stored.error());
    return std::nullopt;
  }
  return open_key(services, *stored, provider);
}

// An empty result means that no address is set or that the settings could not be read; only the
// log tells the two apart.
std::string web_search_url(Services& services) {
  auto stored = stored_now(services);
  if (!stored) {
    log_line("cannot read the provider settings: " + stored.error());
    return {};
  }
  return stored->setting(kWebSearchSetting, "");
}

void add_ceo_settings_routes(http::Server& server, Services& services) {
  // The handlers hold `services` by reference, so it must outlive the server's use of these
  // routes.
  server.Get("/api/ceo-settings", endpoint([&](const auto& r) { return get_settings(services, r); }));
  server.Put("/api/ceo-settings", endpoint([&](const auto& r) { return put_settings(services, r); }));
}

}  // namespace companion

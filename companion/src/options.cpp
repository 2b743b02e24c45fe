/*
 * Turns command-line flags and environment variables into one checked Options value. A single
 * table of settings drives the environment lookup, the recognition of flags and the help text.
 * Values are first gathered as text in a map keyed by flag, the command line overwriting the
 * environment, and only then converted and range-checked one after another. The first bad value
 * ends parsing with an error. The order of the conversions matters where one builds on another, as
 * the key files do on the data folder.
 */
#include "options.h"

#include <cctype>
#include <charconv>
#include <map>

#include "common/home_folder.h"

namespace companion {
namespace {

// One row for an option that takes a value; --help is handled apart because it takes none. The
// flag is also the key under which parse_options stores the text, so it must equal the string
// passed to get there, hyphens included.
struct Setting {
  const char* flag;
  const char* variable;
  const char* help;
};

// A new row makes an option accepted and listed in the help, but it has no effect until
// parse_options also reads it. The defaults quoted here are plain text that no code reads, so a
// default changed in Options needs its wording changed here too.
constexpr Setting kSettings[] = {
    {"--host", "KELT_COMPANION_HOST", "address to listen on (default 127.0.0.1)"},
    {"--port", "KELT_COMPANION_PORT", "port to listen on (default 3001; 0 picks a free port)"},
    {"--data-dir", "KELT_COMPANION_DATA_DIR",
     "data folder: database and mail outbox (default $XDG_DATA_HOME/kelt-companion)"},
    {"--code-key-file", "KELT_COMPANION_CODE_KEY_FILE",
     "the 32-byte secret that seals one-time codes, created when missing (default DATA_DIR/code.key); "
     "instances sharing one database must share it"},
    {"--settings-key-file", "KELT_COMPANION_SETTINGS_KEY_FILE",
     "the 32-byte secret that encrypts the provider keys saved by the administrator, created when missing "
     "(default DATA_DIR/settings.key); instances sharing one database must share it"},
    {"--database", "KELT_COMPANION_DATABASE",
     "a PostgreSQL connection string, postgresql://user@host:port/name, to keep the data there instead of "
     "DATA_DIR/companion.db (SQLite); give the password in PGPASSWORD or ~/.pgpass, not here, since flags show "
     "in `ps`"},
    {"--sync", "KELT_COMPANION_SYNC",
     "full (default) or normal: normal commits faster but may lose the last commits on a power loss"},
    {"--threads", "KELT_COMPANION_THREADS", "request handler threads (default 16)"},
    {"--smtp-url", "KELT_SMTP_URL",
     "mail server, e.g. smtps://mail.example.com:465 or smtp://localhost:25 (default: none, mail goes to the outbox)"},
    {"--smtp-user", "KELT_SMTP_USER", "mail server user name (password only in KELT_SMTP_PASSWORD)"},
    {"--mail-from", "KELT_MAIL_FROM", "sender of the service's mail (default KELT DUZE <no-reply@localhost>)"},
    {"--hash-ops", "KELT_COMPANION_HASH_OPS", "Argon2id passes per password hash (default 2)"},
    {"--hash-mem-kib", "KELT_COMPANION_HASH_MEM_KIB", "Argon2id memory per password hash in KiB (default 65536)"},
    {"--provider-urls", "KELT_COMPANION_PROVIDER_URLS",
     "chat-completions addresses replacing the public ones of the proxied providers, "
     "e.g. openai=http://gateway.local/v1/chat/completions,groq=... (default: the providers' own)"},
    {"--model-requests-per-minute", "KELT_COMPANION_MODEL_RPM",
     "model requests each account may make per minute (default 30)"},
    {"--model-idle-seconds", "KELT_COMPANION_MODEL_IDLE_SECONDS",
     "drop a model call whose provider sends nothing for this long (default 120)"},
    {"--model-max-seconds", "KELT_COMPANION_MODEL_MAX_SECONDS", "the longest one model call may take (default 900)"},
    {"--memory-quiet-seconds", "KELT_COMPANION_MEMORY_QUIET_SECONDS",
     "a chat unchanged this long gives its lasting facts to the user's memory through the service's provider; "
     "0 turns that off (default 600)"},
    {"--task-run-seconds", "KELT_COMPANION_TASK_RUN_SECONDS",
     "the longest one run of a scheduled task may take before it ends as a timeout (default 600)"},
    {"--project-roots", "KELT_COMPANION_PROJECT_ROOTS",
     "folders, separated by colons, inside which files may be written and sandboxed commands run "
     "(default ~/QuillfenCode, the interface's default project folder)"},
    {"--sandbox-seconds", "KELT_COMPANION_SANDBOX_SECONDS",
     "time limit of one sandboxed command; past it the command and all it started are killed (default 120)"},
    {"--sandbox-output-bytes", "KELT_COMPANION_SANDBOX_OUTPUT_BYTES",
     "output kept from one sandboxed command; the rest is cut with a marker (default 1048576)"},
    {"--docker-image", "KELT_COMPANION_DOCKER_IMAGE",
     "image of the Docker sandbox (default node:22-bookworm)"},
    {"--allowed-hosts", "KELT_COMPANION_ALLOWED_HOSTS",
     "names, separated by commas, that the Host header may carry besides localhost, 127.0.0.1, [::1] and --host, "
     "e.g. the public name of a reverse proxy in front (default: none)"},
    {"--code-mails-per-address", "KELT_COMPANION_CODE_MAILS_PER_ADDRESS",
     "mails with a one-time code one address may get per window (default 5)"},
    {"--code-mails-per-client", "KELT_COMPANION_CODE_MAILS_PER_CLIENT",
     "mails with a one-time code one network client may ask for per window (default 5)"},
    {"--code-mail-window-seconds", "KELT_COMPANION_CODE_MAIL_WINDOW_SECONDS",
     "the window of both code-mail limits (default 3600)"},
    {"--install-elevation", "KELT_COMPANION_INSTALL_ELEVATION",
     "how tool installation gains root: auto (pkexec unless running as root), pkexec or none (default auto)"},
};

// Accepts the text only if all of it is one decimal number between low and high, both included.
// With the port's range of 0 to 65535, "3001" gives 3001, while "", "80x", " 80", "+80" and
// "70000" fail. Callers narrow the result to int, so the upper bound they pass must fit one.
kelt::Expected<long long> parse_number(const std::string& name, const std::string& text, long long low, long long high) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops without an error at the first character that is no digit, so the end pointer
  // has to be compared as well; otherwise "80x" would pass as 80. A number too large for long long
  // arrives here through error.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return kelt::fail(name + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                      ", not \"" + text + "\"");
  }
  return value;
}

// Tries XDG_DATA_HOME, then the home folder, and last a folder relative to the working directory.
// An empty XDG_DATA_HOME counts as unset; with /srv/data in it, the result is
// /srv/data/kelt-companion.
std::filesystem::path default_data_dir(const Environment& env) {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) return std::filesystem::path(*xdg) / "kelt-companion";
  const auto home_variable = env("HOME");
  if (auto home = kelt::home_folder(home_variable ? home_variable->c_str() : nullptr)) {
    return std::filesystem::path(*home) / ".local" / "share" / "kelt-companion";
  }
  return "kelt-companion-data";
}

// Splits the list at commas and each item at its first equals sign, so an address may contain more
// of them but no comma. Empty items are skipped, and a name given twice keeps its last address.
kelt::Expected<std::map<std::string, std::string>> parse_provider_urls(const std::string& text) {
  std::map<std::string, std::string> urls;
  size_t start = 0;
  // start may equal the size, as after a trailing comma; that round finds an empty item and skips
  // it. Setting start to end + 1 then carries it past the size and ends the loop: for "a,b" it
  // runs 0, 2, 4.
  while (start <= text.size()) {
    const size_t end = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    const std::string url = eq == std::string::npos ? "" : item.substr(eq + 1);
    // Refuses an item with no name or no equals sign. The scheme must be in lower case, as
    // starts_with compares exactly.
    if (eq == 0 || eq == std::string::npos || !(url.starts_with("http://") || url.starts_with("https://")))
      return kelt::fail("--provider-urls takes name=http(s)://address pairs separated by commas, not \"" + item + "\"");
    urls[item.substr(0, eq)] = url;
  }
  return urls;
}

// Host names as the Host header carries them: lower case, IPv6 addresses in brackets.
kelt::Expected<std::vector<std::string>> parse_host_names(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(',', start), text.size());
    std::string name = text.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char outside ASCII can have.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A colon marks the name as an IPv6 address, which gets brackets unless it already starts with
    // one: "::1" becomes "[::1]", and "[::1]" stays as it is.
    const bool ipv6 = name.find(':') != std::string::npos;
    if (ipv6 && name.front() != '[') name = "[" + name + "]";
    // Colons and brackets pass only in a name marked as IPv6, so "[abc]" is refused. The check
    // follows the rewriting above, so the error quotes the lower-case, bracketed form.
    for (char c : name) {
      const bool fits = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
                        (ipv6 && (c == ':' || c == '[' || c == ']'));
      if (!fits) return kelt::fail("a host name may hold letters, digits, dots and hyphens, not \"" + name + "\"");
    }
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

std::string usage_text() {
  std::string text =
      "Usage: kelt-companion [options]\n"
      "       kelt-companion migrate-to URL [options]   copy the database into an empty one and compare counts\n"
      "The KELT DUZE companion service: accounts, saved chats, memory and scheduled tasks over HTTP.\n\n"
      "Options (each also read from the environment variable shown; a flag wins):\n";
  for (const auto& setting : kSettings) {
    text += "  " + std::string(setting.flag) + " VALUE";
    // Pads the flag to 18 characters: "--host" has 6 and gets 12 spaces, while a flag of 18 or
    // more still gets one. The subtraction is done in int because an unsigned one would wrap round
    // for long flags.
    text += std::string(std::max<int>(1, 18 - static_cast<int>(std::string(setting.flag).size())), ' ');
    text += std::string(setting.help) + "  [" + setting.variable + "]\n";
  }
  text += "  --help                  show this text\n";
  text += "\nEnvironment only: KELT_SMTP_PASSWORD  mail server password\n";
  return text;
}

// Gathers the environment, lets the command line overwrite it, then converts the result. Text from
// the environment passes the same checks as a flag, so a bad KELT_COMPANION_PORT stops parsing
// unless --port replaces it. The key files are only named here, not opened.
kelt::Expected<Options> parse_options(int argc, const char* const* argv, const Environment& env) {
  std::map<std::string, std::string> values;
  for (const auto& setting : kSettings) {
    // An empty string from env still counts as a value: an empty port fails as a number and does
    // not fall back to the default.
    if (auto value = env(setting.variable)) values[setting.flag] = *value;
  }
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Returns at once, before any value is converted, so the caller must look at show_help first:
    // data_dir and the key file paths are still empty then.
    if (arg == "--help" || arg == "-h") {
      options.show_help = true;
      return options;
    }
    std::string value;
    bool has_value = false;
    // Splits at the first equals sign only, so --provider-urls=openai=ADDRESS keeps openai=ADDRESS
    // as its value. The value is copied out before arg is cut, since the cut drops it.
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    bool known = false;
    for (const auto& setting : kSettings) known = known || arg == setting.flag;
    if (!known) return kelt::fail("unknown option " + arg + " (see --help)");
    if (!has_value) {
      if (i + 1 >= argc) return kelt::fail(arg + " needs a value");
      // The next argument is taken whatever it starts with, so "--port -1" reaches the range check
      // and is reported there.
      value = argv[++i];
    }
    // Overwrites the environment's value, and that of the same flag given earlier on the line.
    values[arg] = value;
  }

  // A null result means the option was given nowhere, which differs from an empty value; several
  // options refuse the latter. The pointer leads into values, so the map must not change while it
  // is in use.
  const auto get = [&](const char* flag) -> const std::string* {
    auto found = values.find(flag);
    return found == values.end() ? nullptr : &found->second;
  };
  if (auto v = get("--host")) options.host = *v;
  if (options.host.empty()) return kelt::fail("--host must not be empty");
  if (auto v = get("--port")) {
    KELT_TRY(port, parse_number("--port", *v, 0, 65535));
    options.port = static_cast<int>(port);
  }
  options.data_dir = default_data_dir(env);
  if (auto v = get("--data-dir")) {
    if (v->empty()) return kelt::fail("--data-dir must not be empty");
    options.data_dir = *v;
  }
  // Built from the final data_dir, so it must stay below the handling of --data-dir. With
  // --data-dir /srv/kc the keys default to /srv/kc/code.key and /srv/kc/settings.key. A path given
  // by flag replaces the whole default and is not joined to the data folder.
  options.code_key_file = options.data_dir / "code.key";
  if (auto v = get("--code-key-file")) {
    if (v->empty()) return kelt::fail("--code-key-file must not be empty");
    options.code_key_file = *v;
  }
  options.settings_key_file = options.data_dir / "settings.key";
  if (auto v = get("--settings-key-file")) {
    if (v->empty()) return kelt::fail("--settings-key-file must not be empty");
    options.settings_key_file = *v;
  }
  if (auto v = get("--database")) {
    // An empty value fails here too, so SQLite is chosen by leaving the option out. The message
    // does not quote the value, because a connection string can hold a password.
    if (!v->starts_with("postgresql://") && !v->starts_with("postgres://")) {
      return kelt::fail("--database must be a connection string starting with postgresql://");
    }
    options.database_url = *v;
  }
  if (auto v = get("--sync")) {
    if (*v == "full") options.synchronous = Synchronous::full;
    else if (*v == "normal") options.synchronous = Synchronous::normal;
    else return kelt::fail("--sync must be full or normal, not \"" + *v + "\"");
  }
  if (auto v = get("--threads")) {
    KELT_TRY(threads, parse_number("--threads", *v, 1, 4096));
    options.threads = static_cast<int>(threads);
  }
  if (auto v = get("--smtp-url")) options.mail.smtp_url = *v;
  if (auto v = get("--smtp-user")) options.mail.smtp_user = *v;
  if (auto v = get("--mail-from")) options.mail.from = *v;
  // Read straight from the environment: it has no row in kSettings, so no flag can set it.
  if (auto password = env("KELT_SMTP_PASSWORD")) options.mail.smtp_password = *password;
  if (auto v = get("--provider-urls")) {
    KELT_TRY(urls, parse_provider_urls(*v));
    options.models.provider_urls = std::move(urls);
  }
  if (auto v = get("--model-requests-per-minute")) {
    KELT_TRY(rpm, parse_number("--model-requests-per-minute", *v, 1, 100000));
    options.models.requests_per_minute = static_cast<int>(rpm);
  }
  if (auto v = get("--model-idle-seconds")) {
    KELT_TRY(idle, parse_number("--model-idle-seconds", *v, 1, 3600));
    options.models.idle_seconds = static_cast<int>(idle);
  }
  if (auto v = get("--model-max-seconds")) {
    KELT_TRY(max, parse_number("--model-max-seconds", *v, 1, 86400));
    options.models.max_seconds = static_cast<int>(max);
  }
  if (auto v = get("--memory-quiet-seconds")) {
    KELT_TRY(quiet, parse_number("--memory-quiet-seconds", *v, 0, 30 * 86400));
    options.models.memory_quiet_seconds = static_cast<int>(quiet);
  }
  if (auto v = get("--task-run-seconds")) {
    KELT_TRY(seconds, parse_number("--task-run-seconds", *v, 1, 86400));
    options.task_run_seconds = static_cast<int>(seconds);
  }
  if (auto v = get("--project-roots")) {
    size_t start = 0;
    // Splits like the comma lists above, but at colons: "/a::/b" gives /a and /b.
    while (start <= v->size()) {
      const size_t end = std::min(v->find(':', start), v->size());
      const std::string root = v->substr(start, end - start);
      start = end + 1;
      if (root.empty()) continue;
      // Nothing here expands a tilde, so "~/work" is refused along with relative paths unless the
      // shell has already expanded it.
      if (root.front() != '/') return kelt::fail("--project-roots takes absolute folders, not \"" + root + "\"");
      options.sandbox.project_roots.emplace_back(root);
    }
  }
  if (auto v = get("--sandbox-seconds")) {
    KELT_TRY(seconds, parse_number("--sandbox-seconds", *v, 1, 86400));
    options.sandbox.run_seconds = static_cast<int>(seconds);
  }
  if (auto v = get("--sandbox-output-bytes")) {
    KELT_TRY(bytes, parse_number("--sandbox-output-bytes", *v, 1024, 64LL * 1024 * 1024));
    options.sandbox.output_bytes = static_cast<size_t>(bytes);
  }
  if (auto v = get("--docker-image")) {
    // A name with a leading hyphen could be read as an option on a command line.
    if (v->empty() || v->front() == '-') return kelt::fail("--docker-image must name an image");
    options.sandbox.docker_image = *v;
  }
  if (auto v = get("--install-elevation")) {
    // The setting stays a string in Options, so this comparison is what limits it to the three
    // words.
    if (*v != "auto" && *v != "pkexec" && *v != "none")
      return kelt::fail("--install-elevation must be auto, pkexec or none, not \"" + *v + "\"");
    options.sandbox.install_elevation = *v;
  }
  if (auto v = get("--allowed-hosts")) {
    KELT_TRY(names, parse_host_names(*v));
    options.access.allowed_hosts = std::move(names);
  }
  // A service told to listen on a name or address is reached by it.
  if (options.host != "0.0.0.0" && options.host != "::" && options.host != "[::]") {
    // Uses the same rules as --allowed-hosts, so --host ::1 is listed as [::1] and a host with an
    // unfitting character stops parsing. It must come after the assignment above, which replaces
    // the whole list and would drop these names.
    KELT_TRY(own, parse_host_names(options.host));
    options.access.allowed_hosts.insert(options.access.allowed_hosts.end(), own.begin(), own.end());
  }
  if (auto v = get("--code-mails-per-address")) {
    KELT_TRY(limit, parse_number("--code-mails-per-address", *v, 1, 1000000));
    options.access.code_mails_per_address = static_cast<int>(limit);
  }
  if (auto v = get("--code-mails-per-client")) {
    KELT_TRY(limit, parse_number("--code-mails-per-client", *v, 1, 1000000));
    options.access.code_mails_per_client = static_cast<int>(limit);
  }
  if (auto v = get("--code-mail-window-seconds")) {
    KELT_TRY(seconds, parse_number("--code-mail-window-seconds", *v, 1, 30 * 86400));
    options.access.code_mail_window_seconds = static_cast<int>(seconds);
  }
  // Tested after --project-roots has been read, so the default also applies when that option held
  // nothing but colons. If no home folder is found, the list stays empty.
  if (options.sandbox.project_roots.empty()) {
    const auto home_variable = env("HOME");
    if (auto home = kelt::home_folder(home_variable ? home_variable->c_str() : nullptr))
      options.sandbox.project_roots.push_back(std::filesystem::path(*home) / "QuillfenCode");
  }
  if (auto v = get("--hash-ops")) {
    KELT_TRY(ops, parse_number("--hash-ops", *v, 1, 100));
    options.hash_ops = static_cast<unsigned long long>(ops);
  }
  if (auto v = get("--hash-mem-kib")) {
    // The bounds are in KiB: from 8 KiB, libsodium's smallest memory limit, to 4 GiB.
    KELT_TRY(mem, parse_number("--hash-mem-kib", *v, 8, 4 * 1024 * 1024));
    options.hash_mem_kib = static_cast<unsigned long long>(mem);
  }
  return options;
}

}  // namespace companion

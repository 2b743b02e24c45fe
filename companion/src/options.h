#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace companion {

struct MailSettings {
  std::string smtp_url;       // empty: messages go to the outbox folder
  std::string smtp_user;
  std::string smtp_password;  // from the environment only, never a flag (flags show in `ps`)
  std::string from = "KELT DUZE <no-reply@localhost>";
};

// How hard each commit waits for the disk. full: an acknowledged write survives a power cut.
// normal: faster in WAL mode, but a power cut may lose the last commits (a killed process
// loses nothing either way).
enum class Synchronous { full, normal };

// How the service talks to model providers.
struct ModelSettings {
  // Chat-completions addresses of the proxied providers that replace the public ones
  // (a self-hosted gateway, a test double): name -> URL.
  std::map<std::string, std::string> provider_urls;
  int requests_per_minute = 30;  // per account, over every model endpoint
  int connect_seconds = 10;
  int idle_seconds = 120;    // the longest silence of a provider before the call is dropped
  int max_seconds = 900;     // the longest a single model call may take
  int memory_quiet_seconds = 600;  // a chat this long unchanged gives its facts to memory; 0: never
};

// What the sandbox, the confined file writer and the tool installer may do.
struct SandboxSettings {
  // Folders whose contents the writer may replace and the sandbox may run in. Empty: the
  // interface's default project folder, ~/QuillfenCode.
  std::vector<std::filesystem::path> project_roots;
  int run_seconds = 120;                 // a sandboxed command is killed, with all it started, past this
  size_t output_bytes = 1024 * 1024;     // output kept per run; the rest is cut with a marker
  std::string docker_image = "node:22-bookworm";
  // How package installation gains root: auto (pkexec unless already root), pkexec, or none.
  std::string install_elevation = "auto";
};

// Which names the Host header may carry, and how many one-time-code mails may go out.
struct AccessSettings {
  // Besides the loopback names and --host: e.g. the public name of a reverse proxy in front.
  std::vector<std::string> allowed_hosts;
  int code_mails_per_address = 5;  // per window, to one address
  int code_mails_per_client = 5;   // per window, asked for by one network client
  int code_mail_window_seconds = 3600;
};

struct Options {
  std::string host = "127.0.0.1";
  int port = 3001;
  std::filesystem::path data_dir;
  std::filesystem::path code_key_file;  // code.key in the data folder unless set
  std::filesystem::path settings_key_file;  // settings.key in the data folder unless set
  Synchronous synchronous = Synchronous::full;
  std::string database_url;  // PostgreSQL connection string; empty: the SQLite file in data_dir
  int threads = 16;  // handlers only; slow connections wait on the I/O thread
  MailSettings mail;
  ModelSettings models;
  int task_run_seconds = 600;  // the longest one run of a scheduled task may take
  SandboxSettings sandbox;
  AccessSettings access;
  unsigned long long hash_ops = 2;         // libsodium's interactive defaults
  unsigned long long hash_mem_kib = 65536;
  bool show_help = false;
};

using Environment = std::function<std::optional<std::string>(const char*)>;

// Flags win over environment variables, which win over the defaults.
kelt::Expected<Options> parse_options(int argc, const char* const* argv, const Environment& env);
std::string usage_text();

}  // namespace companion

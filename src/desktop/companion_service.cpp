#include "desktop/companion_service.h"

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>

#include "common/home_folder.h"
#include "host/companion_address.h"
#include "net/tcp_probe.h"
#include "process/launch.h"

namespace kelt {
namespace {

namespace fs = std::filesystem;
using Env = std::function<std::optional<std::string>(const char*)>;

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

bool set(const std::optional<std::string>& value) { return value && !value->empty(); }

// localhost and 127.0.0.1 name the same companion.
std::string loopback_origin(std::string_view url) {
  std::string origin = url_origin(url);
  constexpr std::string_view localhost = "http://localhost:";
  if (origin.starts_with(localhost)) origin = "http://127.0.0.1:" + origin.substr(localhost.size());
  return origin;
}

// systemctl --user talks to the manager over this socket; without it there is nobody to ask.
bool user_manager_runs(const Env& env) {
  const auto runtime = env("XDG_RUNTIME_DIR");
  std::error_code error;
  return set(runtime) && fs::exists(fs::path(*runtime) / "systemd" / "private", error);
}

// The user unit search path, the user's own folders first, as systemd reads it.
std::vector<fs::path> unit_folders(const Env& env, const std::vector<fs::path>& system_folders) {
  std::vector<fs::path> folders;
  const auto home_variable = env("HOME");
  const auto home = home_folder(home_variable ? home_variable->c_str() : nullptr);
  const auto base = [&](const char* variable, const char* fallback) -> std::optional<fs::path> {
    if (auto value = env(variable); set(value)) return fs::path(*value);
    if (home) return fs::path(*home) / fallback;
    return std::nullopt;
  };
  if (auto config = base("XDG_CONFIG_HOME", ".config")) folders.push_back(*config / "systemd/user");
  if (auto runtime = env("XDG_RUNTIME_DIR"); set(runtime)) folders.push_back(fs::path(*runtime) / "systemd/user");
  if (auto data = base("XDG_DATA_HOME", ".local/share")) folders.push_back(*data / "systemd/user");
  auto data_dirs = env("XDG_DATA_DIRS");
  const std::string dirs = set(data_dirs) ? *data_dirs : "/usr/local/share:/usr/share";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    if (end > start) folders.push_back(fs::path(dirs.substr(start, end - start)) / "systemd/user");
    start = end + 1;
  }
  folders.insert(folders.end(), system_folders.begin(), system_folders.end());
  return folders;
}

// The first unit file found decides; one the user masked (a link to /dev/null) counts as absent.
bool unit_installed(const Env& env, const std::vector<fs::path>& system_folders) {
  for (const auto& folder : unit_folders(env, system_folders)) {
    const fs::path unit = folder / kCompanionUnit;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(unit, error))) continue;
    const fs::path target = fs::weakly_canonical(unit, error);
    return !error && target != "/dev/null" && fs::is_regular_file(target, error);
  }
  return false;
}

}  // namespace

CompanionServiceStep start_companion_service(const std::string& companion_url, const CompanionServiceSetup& setup) {
  const Env env = setup.env ? setup.env : Env(process_env);
  const std::string unit_origin = loopback_origin(setup.unit_url);
  if (loopback_origin(companion_url) != unit_origin) return CompanionServiceStep::elsewhere;
  if (tcp_connects_within(unit_origin.substr(std::string_view("http://").size()), std::chrono::milliseconds(500)))
    return CompanionServiceStep::already_running;
  if (!user_manager_runs(env)) return CompanionServiceStep::no_user_manager;
  if (!unit_installed(env, setup.system_unit_folders)) return CompanionServiceStep::no_unit;
  // The manager owns the companion from here on: it outlives the window and restarts it on failure.
  if (!start_detached({"systemctl", "--user", "--no-block", "start", kCompanionUnit}))
    return CompanionServiceStep::start_failed;
  return CompanionServiceStep::started;
}

void start_companion_service_in_background(const std::string& companion_url) {
  try {
    std::thread([companion_url] { start_companion_service(companion_url); }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the window works without the companion, as it does when it is down.
  }
}

}  // namespace kelt

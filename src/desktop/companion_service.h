#pragma once
// Starting the companion as the user's systemd service, so that it keeps running (and keeps firing
// scheduled tasks) after the window closes, instead of as a child that would die with it.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelt {

inline constexpr const char* kCompanionUnit = "kelt-companion.service";
// Where the unit's companion listens (its ExecStart line).
inline constexpr const char* kCompanionUnitUrl = "http://127.0.0.1:3001";

enum class CompanionServiceStep {
  elsewhere,        // the window talks to a companion the unit does not run
  already_running,  // something answers on the unit's address
  no_user_manager,  // no systemd user instance (containers, CI, `make run` without a session)
  no_unit,          // the package's unit is not installed
  started,          // `systemctl --user start` was launched
  start_failed,     // systemctl could not be run
};

struct CompanionServiceSetup {
  std::string unit_url = kCompanionUnitUrl;
  // Read-only unit folders of the system, after the user's own ones (which come from `env`).
  std::vector<std::filesystem::path> system_unit_folders = {
      "/etc/systemd/user", "/usr/local/lib/systemd/user", "/usr/lib/systemd/user", "/lib/systemd/user"};
  std::function<std::optional<std::string>(const char*)> env;  // the process environment when empty
};

// Decides whether the companion should be started through the user's service manager and, when
// so, runs `systemctl --user start kelt-companion.service` without waiting for it.
CompanionServiceStep start_companion_service(const std::string& companion_url, const CompanionServiceSetup& setup = {});

// The same on a thread of its own: the first paint never waits for the check.
void start_companion_service_in_background(const std::string& companion_url);

}  // namespace kelt

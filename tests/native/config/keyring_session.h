#pragma once
#include <filesystem>
#include <optional>
#include <string>

// Helpers for tests that run inside scripts/with-keyring.sh.
namespace kelt::test {

// The run's throw-away home folder (HOME as the wrapper set it).
const std::filesystem::path& session_home();

// Points HOME at a fresh empty folder below the session home for the life of the object.
class FreshHome {
 public:
  FreshHome();
  ~FreshHome();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Secrets that must never show up in a file outside the keyring's own folder; checked once all
// tests have run.
void remember_secret(const std::string& secret);

// Stops the keyring daemon and starts a new one on the same keyring files.
void restart_keyring_daemon();

// The secret of (service, account) as another Secret Service client sees it, through
// secret-tool; nullopt when it finds none.
std::optional<std::string> secret_tool_lookup(const std::string& account);

}  // namespace kelt::test

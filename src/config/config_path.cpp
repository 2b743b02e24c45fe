#include "config/config_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace kelt {
namespace {

std::filesystem::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  return ".";
}

}  // namespace

std::filesystem::path get_config_path() {
  const auto folder = home_folder() / ".quillfencode";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder / "ai_config.json";
}

}  // namespace kelt

/*
 * Takes an absolute $HOME as it stands and otherwise asks the password database, so a relative,
 * empty or unset value is passed over.
 */
#include "common/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kelt {
namespace {

std::optional<std::string> home_from_account() {
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no size to suggest; 16384 bytes are used then.
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  passwd record{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      !*found->pw_dir)
    return std::nullopt;
  // pw_dir points into the local buffer, so the text is copied out.
  return std::string(found->pw_dir);
}

}  // namespace

std::optional<std::string> home_folder(const char* home_variable) {
  if (home_variable && home_variable[0] == '/') return std::string(home_variable);
  return home_from_account();
}

std::optional<std::string> home_folder() { return home_folder(std::getenv("HOME")); }

}  // namespace kelt

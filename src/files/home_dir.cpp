#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "common/utf8.h"
#include "files/file_commands.h"

namespace kelt {
namespace {

std::string home_from_account() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  struct passwd record;
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) return {};
  return found->pw_dir;
}

}  // namespace

Result get_home_dir() {
  const char* from_env = std::getenv("HOME");
  std::string home = from_env && *from_env ? std::string(from_env) : home_from_account();
  if (home.empty()) return fail("No se pudo obtener el directorio home");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return Json(to_utf8_lossy(home));
}

}  // namespace kelt

#include <sys/stat.h>

#include <cerrno>

#include "common/os_error.h"
#include "files/file_commands.h"
#include "files/path_parts.h"
#include "process/launch.h"

namespace kelt {
namespace {

// The desktop's default opener shows a folder in the user's file manager.
constexpr const char* kOpener = "xdg-open";

// A file is shown through the folder holding it; a bare name lies in the current folder.
std::string reveal_target(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return path;
  const auto parent = parent_of(path);
  if (!parent) return path;
  return parent->empty() ? std::string(".") : *parent;
}

}  // namespace

// The opener is started and not waited for; its outputs go nowhere, since the command's own
// answer must stay the only thing on ours.
Result reveal_in_finder(const std::string& path) {
  if (contains_nul(path)) return fail("No se pudo abrir Finder: " + os_error_text(EINVAL));
  if (auto started = start_detached({kOpener, reveal_target(path)}); !started)
    return fail("No se pudo abrir Finder: " + started.error().text());
  return Json(nullptr);
}

}  // namespace kelt

#include <sys/stat.h>

#include "common/os_error.h"
#include "common/path_parts.h"
#include "files/file_commands.h"

namespace kelt {

// Lets the editor refuse what it cannot hold before reading it, and notice edits made on disk.
Result get_file_status(const std::string& path) {
  if (path.empty()) return fail("Ruta vacía");
  struct stat st;
  if (contains_nul(path) || ::stat(path.c_str(), &st) != 0)
    return fail("Error leyendo " + path + ": " + os_error_text(contains_nul(path) ? EINVAL : errno));
  const long long modified_ms = static_cast<long long>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  Json status = Json::object();
  status["size_bytes"] = static_cast<uint64_t>(st.st_size);
  status["modified_ms"] = modified_ms;
  status["is_file"] = S_ISREG(st.st_mode);
  return status;
}

}  // namespace kelt

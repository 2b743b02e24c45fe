#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "files/file_commands.h"
#include "common/os_error.h"

namespace kelt {

Result delete_file(const std::string& path) {
  struct stat st;
  if (contains_nul(path) || ::stat(path.c_str(), &st) != 0) return fail("El archivo no existe: " + path);
  if (S_ISDIR(st.st_mode)) {
    // remove_all never follows links: a link to a folder goes, the folder it names stays.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) return fail("Error al eliminar directorio: " + error.message());
    return Json(nullptr);
  }
  if (::unlink(path.c_str()) != 0) return fail("Error al eliminar archivo: " + os_error_text(errno));
  return Json(nullptr);
}

}  // namespace kelt

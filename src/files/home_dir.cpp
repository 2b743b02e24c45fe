/*
 * Answers with the home folder as UTF-8 text, trailing slashes removed except for "/" itself, or
 * fails without one.
 */
#include "common/home_folder.h"
#include "common/utf8.h"
#include "files/file_commands.h"

namespace kelt {

Result get_home_dir() {
  std::string home = home_folder().value_or("");
  if (home.empty()) return fail("No se pudo obtener el directorio home");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return Json(to_utf8_lossy(home));
}

}  // namespace kelt

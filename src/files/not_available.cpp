/*
 * Answers the file commands without touching any file: they fail with a message carrying the
 * command's name, except that the home folder comes from HOME and a folder's size is 0.
 */
#include "files/directory_tree.h"
#include "files/file_commands.h"

// Placeholders until the file services land.
namespace kelt {
namespace {
Result not_available(const char* name) { return fail(std::string(name) + ": not available yet"); }
}  // namespace

Result get_directory_tree(const std::string&, std::optional<int32_t>) { return not_available("get_directory_tree"); }
Result read_file_content(const std::string& path) {
  // Tested first, so an empty path gets its own message.
  if (path.empty()) return fail("Ruta vacía");
  return not_available("read_file_content");
}
Result save_file_content(const std::string&, const std::string&) { return not_available("save_file_content"); }
Result replace_in_file(const std::string&, const std::string&, const std::string&) { return not_available("replace_in_file"); }
Result delete_file(const std::string&) { return not_available("delete_file"); }
Result get_home_dir() {
  const char* home = std::getenv("HOME");
  if (!home) return fail("No se pudo obtener el directorio home");
  return Json(home);
}
Result reveal_in_finder(const std::string&) { return not_available("reveal_in_finder"); }
// A plain number cannot carry an error, so the result looks like that of an empty folder.
uint64_t get_dir_size(const std::filesystem::path&) { return 0; }

}  // namespace kelt

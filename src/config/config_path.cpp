/*
 * Looks the home folder up again on each call and falls back to the current folder without one.
 */
#include "config/config_path.h"

#include <system_error>

#include "common/home_folder.h"

namespace kelt {

std::filesystem::path get_config_path() {
  const auto folder = std::filesystem::path(home_folder().value_or(".")) / ".quillfencode";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder / "ai_config.json";
}

}  // namespace kelt

#pragma once
#include <string>
#include <vector>

#include "common/result.h"

namespace kelt {

// The project's files whose extension (after the last ".", any case) is one of `extensions`
// (all files when empty), through the ignore-aware project walk at any depth, leaving out folders
// named in `skip_folders` in any case. {files: relative paths in walk order, truncated: whether
// the cap of 50,000 files cut the list}. A missing or unreadable folder lists nothing.
Result list_project_files(const std::string& path, const std::vector<std::string>& extensions,
                          const std::vector<std::string>& skip_folders);

}  // namespace kelt

#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"

namespace kelt {

// Array of FileNode objects below `path` (depth not given -> 6).
Result get_directory_tree(const std::string& path, std::optional<int32_t> depth);

// Appends the FileNode objects of `folder` to the array `out`, descending while level < max_level.
// Never fails: a folder that cannot be listed adds nothing.
void read_dir_recursive(const std::string& folder, Json& out, int32_t level, int32_t max_level);

}  // namespace kelt

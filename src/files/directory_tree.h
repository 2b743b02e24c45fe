#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"

namespace kelt {

// Array of FileNode objects below `path` (depth not given -> 6).
Result get_directory_tree(const std::string& path, std::optional<int32_t> depth);

}  // namespace kelt

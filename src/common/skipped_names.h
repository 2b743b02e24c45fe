#pragma once
#include <array>
#include <string_view>

namespace kelt {

// Names of build output and dependency folders: an entry so named is left out of the file tree and
// the project index, with everything inside it, being large, generated and not what the user edits.
inline constexpr std::array<std::string_view, 6> kSkippedFolderNames = {"node_modules", "target",      "dist",
                                                                        "build",        "__pycache__", "coverage"};

}  // namespace kelt

#pragma once
#include <array>
#include <string_view>

namespace kelt {

// Build output and dependency folders the file tree and the project index both leave out, with
// everything inside them: they are large, generated, and not what the user edits.
inline constexpr std::array<std::string_view, 6> kSkippedFolderNames = {"node_modules", "target",      "dist",
                                                                        "build",        "__pycache__", "coverage"};

}  // namespace kelt

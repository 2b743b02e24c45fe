#pragma once
#include <cstdint>
#include <filesystem>

namespace kelt {

// Total size of the non-folder entries below `folder` at any depth, links followed. Each folder
// is entered once (by device and inode), so link loops end. Unreadable entries count 0.
uint64_t folder_size(const std::filesystem::path& folder);

}  // namespace kelt

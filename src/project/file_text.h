#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kelt::project {

// The whole file in one pass into `buffer`, which is kept and reused by the caller; the view
// points into it. Nothing when the file cannot be read, is not a regular file (a pipe never
// blocks the walk) or is larger than kelt::kMaxReadBytes.
// `path` is relative to the open folder `folder_fd` (or AT_FDCWD).
std::optional<std::string_view> read_whole_file(int folder_fd, const char* path, std::string& buffer);

// Gives memory back after an unusually large file, since the buffer outlives the walk.
void release_if_large(std::string& buffer);

// Exact byte substring test, driven by memchr on the needle's least common byte.
bool contains_bytes(std::string_view haystack, std::string_view needle);

}  // namespace kelt::project

#pragma once
#include <cstddef>
#include <string>

#include "common/result.h"

namespace kelt {

// The one way files are read whole. Every error is the operating system's reason text unless named below.

// Whole-file reads stop here instead of exhausting memory on a huge or endless file.
inline constexpr size_t kMaxReadBytes = size_t{256} << 20;
inline constexpr const char* kNotRegularFile = "not a regular file";
inline constexpr const char* kFileTooLarge = "file too large (more than 256 MiB)";

// Reads the whole file at `path` (relative to `folder_fd`, or AT_FDCWD) into the front of `buffer`
// and returns its length; the buffer only grows, so a caller reading many files can reuse it.
// Only a regular file is read: a folder fails with the system's "Is a directory", a pipe, device or
// socket with kNotRegularFile, before anything waits on it; more than kMaxReadBytes with kFileTooLarge.
// Files that report a size of 0 (/proc, /sys) are read to their end.
Expected<size_t> read_whole_file_into(int folder_fd, const char* path, std::string& buffer);

// The regular file's whole content as bytes, with the rules of read_whole_file_into.
Expected<std::string> read_whole_file(const std::string& path);

}  // namespace kelt

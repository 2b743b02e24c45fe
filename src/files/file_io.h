#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kelt {

// Low-level file access for every command that reads or writes files. Every error is the operating
// system's reason text unless named below.

// Whole-file reads stop here instead of exhausting memory on a huge or endless file.
inline constexpr size_t kMaxReadBytes = size_t{256} << 20;
inline constexpr const char* kNotRegularFile = "not a regular file";
inline constexpr const char* kFileTooLarge = "file too large (more than 256 MiB)";

// Reads the whole file at `path` (relative to `folder_fd`, or AT_FDCWD) into the front of `buffer`
// and returns its length; the buffer only grows, so a caller reading many files can reuse it.
// Only a regular file is read: a folder fails with the system's "Is a directory", a pipe, device or
// socket with kNotRegularFile, before anything waits on it; more than kMaxReadBytes with kFileTooLarge.
Expected<size_t> read_whole_file_into(int folder_fd, const char* path, std::string& buffer);

// The regular file's whole content as bytes, with the rules of read_whole_file_into.
Expected<std::string> read_whole_file(const std::string& path);

// Creates `folder` and every missing folder above it; an existing folder is fine.
Expected<void> create_folders(const std::string& folder);

// Makes `content` the whole content of the file at `path` so that a crash or a full disk never
// leaves it half-written: a temporary file beside the real file (symbolic links resolved) is
// written, flushed and renamed over it, keeping its permission bits. The old content stays when
// anything fails. An existing file the caller may not write is refused, as an in-place write would be.
Expected<void> write_file_atomically(const std::string& path, std::string_view content);

}  // namespace kelt

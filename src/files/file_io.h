#pragma once
#include <string>
#include <string_view>

#include "common/result.h"

namespace kelt {

// Low-level file access for the file commands. Every error is the operating system's reason text.

// The file's whole content as bytes.
Expected<std::string> read_whole_file(const std::string& path);

// Creates `folder` and every missing folder above it; an existing folder is fine.
Expected<void> create_folders(const std::string& folder);

// Makes `content` the whole content of the file at `path` so that a crash or a full disk never
// leaves it half-written: a temporary file beside the real file (symbolic links resolved) is
// written, flushed and renamed over it, keeping its permission bits. The old content stays when
// anything fails.
Expected<void> write_file_atomically(const std::string& path, std::string_view content);

}  // namespace kelt

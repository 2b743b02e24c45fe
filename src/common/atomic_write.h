#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kelt {

// The one way files are written whole. Every error is the operating system's reason text.

struct WriteOptions {
  // Unset: an existing file keeps its permission bits (and its owner where the caller may set it),
  // a new one gets 0666 less the umask. Set: the file ends with exactly these bits, whatever it had.
  std::optional<mode_t> mode;
  // Symbolic links are resolved and the file they end at is replaced; otherwise the link itself is.
  bool follow_links = true;
  // Written as the user's own edit would be: an existing file the caller may not write is refused,
  // a device or pipe is written to instead of replaced, and a writable file in a folder that takes
  // no new files is written in place. Off for files this program owns outright.
  bool as_user_edit = true;
};

// Files this program keeps for itself that hold secrets or settings: readable by their owner only.
inline constexpr WriteOptions kPrivateFile{.mode = 0600, .follow_links = false, .as_user_edit = false};

// Makes `content` the whole content of the file at `path` so that a crash or a full disk never
// leaves it half-written: a temporary file beside it is written, flushed and renamed over it. The
// old content stays when anything fails.
Expected<void> write_file_atomically(const std::string& path, std::string_view content, const WriteOptions& options = {});

// Creates `folder` and every missing folder above it; an existing folder is fine.
Expected<void> create_folders(const std::string& folder);

}  // namespace kelt

#pragma once
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace kelt {

// Replaces the file's whole content in one step (temporary file beside it, flushed to disk,
// then renamed over it), readable by its owner only. Readers see the old or the new text,
// never half of one. The error is the operating system's text.
Expected<void> write_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace kelt

#pragma once
#include <string>
#include <string_view>

namespace kelt {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each invalid sequence (maximal subpart) replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace kelt

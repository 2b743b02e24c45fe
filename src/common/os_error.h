#pragma once
#include <string>
#include <string_view>
#include <system_error>

namespace kelt {

// The operating system's own description of an errno value ("No such file or directory").
inline std::string os_error_text(int error_number) { return std::system_category().message(error_number); }

// C file APIs stop at the first NUL byte, so a path holding one would name a different file.
inline bool contains_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace kelt

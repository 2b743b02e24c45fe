#pragma once
// Where the interface finds the companion service: a setting of the host, handed to the page at start.
#include <string>
#include <string_view>

#include "common/result.h"

namespace kelt {

inline constexpr const char* kDefaultCompanionUrl = "http://127.0.0.1:3001";
inline constexpr const char* kCompanionUrlVariable = "KELT_COMPANION_URL";

// An http or https address with a host, optionally a port and a path; no query, fragment, user
// part or characters that would need quoting. Trailing slashes are dropped.
Expected<std::string> parse_companion_url(std::string_view url);

// The flag wins over the environment variable, which wins over the default. Either may be null.
Expected<std::string> choose_companion_url(const char* flag_value, const char* environment_value);

// "https://host:8443/kelt" → "https://host:8443".
std::string url_origin(std::string_view url);

}  // namespace kelt

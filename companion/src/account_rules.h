#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace companion {

// The registration screen's rule, counted the way the screen counts (UTF-16 units):
// at least 8 characters, at least one letter a-z or A-Z and at least one digit.
bool password_meets_rule(std::string_view password);
inline constexpr size_t kMaxPasswordBytes = 1024;

// Trimmed address as the user typed it, or nothing when it cannot be an address we can
// mail (one "@", both sides non-empty, no spaces or control characters, at most 254 bytes).
std::optional<std::string> clean_email(std::string_view raw);
// The lookup key of an address: trimmed and lower-cased.
std::string email_key(std::string_view email);

std::string trim(std::string_view text);

}  // namespace companion

/*
 * Decides whether a password is acceptable, whether a text can be used as a mail address, and
 * which key stands for that address. These are pure functions on text, with no shared state.
 * Addresses pass through trim() both when cleaned and when turned into a key, so surrounding
 * blanks never make two addresses differ.
 */
#include "account_rules.h"

#include <algorithm>

namespace companion {

bool password_meets_rule(std::string_view password) {
  size_t utf16_units = 0;
  bool letter = false, digit = false;
  for (unsigned char byte : password) {
    // Continuation bytes are skipped, and a four-byte character counts as two units: "ñ" adds 1,
    // an emoji such as U+1F600 adds 2.
    if ((byte & 0xC0) != 0x80) utf16_units += (byte >= 0xF0) ? 2 : 1;  // a lead byte starts a character
    letter = letter || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    digit = digit || (byte >= '0' && byte <= '9');
  }
  return utf16_units >= 8 && letter && digit;
}

std::string trim(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::optional<std::string> clean_email(std::string_view raw) {
  std::string email = trim(raw);
  if (email.empty() || email.size() > 254) return std::nullopt;
  const auto at = email.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == email.size() || email.find('@', at + 1) != std::string::npos) {
    return std::nullopt;
  }
  const bool unsafe = std::any_of(email.begin(), email.end(), [](unsigned char c) {
    return c <= ' ' || c == 0x7F || c == '<' || c == '>' || c == ',' || c == ';' || c == '"';
  });
  if (unsafe) return std::nullopt;
  return email;
}

std::string email_key(std::string_view email) {
  std::string key = trim(email);
  // Only A-Z change; the bytes of other characters stay as they are, whatever the locale.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
  return key;
}

}  // namespace companion

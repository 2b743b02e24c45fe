/*
 * Measures, cuts and normalises UTF-8 text by telling lead bytes from continuation bytes, so no
 * locale or Unicode library is needed. The character count underlies the cutting and joining
 * functions and the length limit on request members. Input is taken to be well-formed UTF-8;
 * nothing here validates it.
 */
#include "plain_text.h"

#include <algorithm>

namespace companion {
namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }

// Byte offset where character number `chars` starts (or the size).
size_t offset_of_char(std::string_view text, size_t chars) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The counter moves only on lead bytes: in "añb", character 2 is found at byte 3, because ñ
    // fills bytes 1 and 2.
    if (!continuation(text[i]) && seen++ == chars) return i;
  }
  return text.size();
}

std::string thousands(size_t n) {
  std::string digits = std::to_string(n);
  // Working from the right keeps the remaining positions valid: "1234567" becomes "1234.567", then
  // "1.234.567".
  for (auto at = static_cast<long>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ".");
  return digits;
}

}  // namespace

size_t char_count(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += continuation(c) ? 0 : 1;
  return count;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

std::string cut_chars(std::string_view text, size_t max_chars) {
  if (char_count(text) <= max_chars) return std::string(text);
  // Zero leaves no room even for the "…", and max_chars - 1 below would wrap around.
  if (max_chars == 0) return {};
  return std::string(text.substr(0, offset_of_char(text, max_chars - 1))) + "…";
}

std::string one_line(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  bool space = false;
  for (char c : text) {
    if (blank(c)) {
      // A blank is only remembered here and written before the next visible character, which drops
      // leading and trailing runs.
      space = !line.empty();
      continue;
    }
    if (space) line += ' ';
    space = false;
    line += c;
  }
  return line;
}

std::string lines_within(const std::vector<std::string>& lines, size_t max_chars) {
  constexpr size_t kUsefulPart = 40;
  std::string text;
  size_t used = 0;
  for (const auto& line : lines) {
    const size_t separator = text.empty() ? 0 : 1;
    // This also keeps the subtraction below from wrapping.
    if (used + separator >= max_chars) break;
    const size_t room = max_chars - used - separator;
    const size_t chars = char_count(line);
    // With 29 characters left, a 50-character line is dropped whole; with 49 left, a 60-character
    // line is cut to 49.
    if (chars > room && room < kUsefulPart) break;
    if (separator) text += '\n';
    text += chars > room ? cut_chars(line, room) : line;
    used += separator + std::min(chars, room);
    if (chars > room) break;
  }
  return text;
}

std::string loose_key(std::string_view text) {
  std::string key = one_line(text);
  for (size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c >= 'A' && c <= 'Z') {
      key[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < key.size()) {
      // Latin-1 capitals (Á, É, Ñ, Ü…) to their small letters; U+00D7 is the multiplication sign.
      const auto next = static_cast<unsigned char>(key[i + 1]);
      // É is C3 89 and becomes C3 A9, which is é; 9F is ß, already small.
      if (next >= 0x80 && next <= 0x9E && next != 0x97) key[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return key;
}

Step<std::string> optional_text(const kelt::Json& body, const char* key, size_t max_chars) {
  const auto found = body.find(key);
  if (found == body.end() || found->is_null()) return std::string();
  if (!found->is_string()) return std::unexpected(error_reply(400, "El campo \"" + std::string(key) + "\" debe ser texto."));
  std::string value = found->get<std::string>();
  if (char_count(value) > max_chars) {
    return std::unexpected(error_reply(400, "El campo \"" + std::string(key) + "\" admite como máximo " +
                                                thousands(max_chars) + " caracteres."));
  }
  return value;
}

Step<bool> optional_flag(const kelt::Json& body, const char* key) {
  const auto found = body.find(key);
  if (found == body.end() || found->is_null()) return false;
  if (!found->is_boolean()) {
    return std::unexpected(error_reply(400, "El campo \"" + std::string(key) + "\" debe ser true o false."));
  }
  return found->get<bool>();
}

}  // namespace companion

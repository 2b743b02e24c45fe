/*
 * Picks declarations out of source text by line prefix alone, without parsing, and extracts file
 * extensions. scan_symbols cuts the text into lines, trims them and measures the name after a
 * matching prefix; decode serves both the trimming and the name check.
 */
#include "project/symbol_scan.h"

#include <clocale>
#include <cstdint>
#include <cwctype>

#include <locale.h>

namespace kelt::project {
namespace {

constexpr size_t kMaxLines = 500;

struct Prefix {
  std::string_view text;
  std::string_view label;
};
// The trailing space belongs to the prefix, so "classes" is no class. No prefix here begins with
// another one, so the table order does not affect the result.
constexpr Prefix kPrefixes[] = {
    {"function ", "fn"},        {"const ", "const"}, {"class ", "class"}, {"def ", "def"},
    {"fn ", "fn"},              {"pub fn ", "pub fn"}, {"interface ", "interface"}, {"type ", "type"},
    {"export default ", "export"},
};

// Decodes the code point at `i` of valid UTF-8; `len` gets its byte length.
char32_t decode(std::string_view s, size_t i, size_t& len) {
  const uint8_t c = uint8_t(s[i]);
  if (c < 0x80) return len = 1, c;
  len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  // A sequence cut off by the end counts as one byte, so callers never step past the end.
  if (i + len > s.size()) return len = 1, 0xFFFD;
  // For the bytes C3 A9, len is 2 and the mask 0x1F leaves 3; adding the low six bits 0x29 gives
  // 0xE9.
  char32_t cp = c & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3F);
  return cp;
}

bool is_white_space(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_name_char(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  // Letters and digits of every script, as the C library's UTF-8 locale classifies them.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  // Without the locale, only ASCII characters can be part of a name.
  return utf8 && ::iswalnum_l(wint_t(c), utf8);
}

std::string_view trim(std::string_view s) {
  size_t begin = 0, len;
  while (begin < s.size() && is_white_space(decode(s, begin, len))) begin += len;
  size_t end = s.size();
  while (end > begin) {
    // A multi-byte space can only be decoded from its lead byte, so step back over continuation
    // bytes.
    size_t start = end - 1;
    while (start > begin && (uint8_t(s[start]) & 0xC0) == 0x80) --start;
    if (!is_white_space(decode(s, start, len))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace

void scan_symbols(std::string_view text, std::string_view relative, size_t limit, std::vector<std::string>& out) {
  size_t found = 0;
  size_t line_no = 0;
  // The limit counts this call's entries, not those already in out.
  while (!text.empty() && line_no < kMaxLines && found < limit) {
    ++line_no;
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    for (const auto& prefix : kPrefixes) {
      if (!line.starts_with(prefix.text)) continue;
      const std::string_view rest = line.substr(prefix.text.size());
      size_t n = 0, len;
      while (n < rest.size() && is_name_char(decode(rest, n, len))) n += len;
      // n counts bytes: a lone "x" is dropped, a lone two-byte letter passes.
      if (n >= 2 && n <= 59) {
        std::string entry;
        entry.reserve(prefix.label.size() + n + relative.size() + 16);
        entry.append(prefix.label).append(" `").append(rest.substr(0, n)).append("` (");
        entry.append(relative).append(":").append(std::to_string(line_no)).append(")");
        out.push_back(std::move(entry));
        ++found;
      }
      break;
    }
  }
}

std::string lower_extension(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  // ".gitignore" has no extension, while "a.tar.GZ" gives "gz".
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(file_name.substr(dot + 1));
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

}  // namespace kelt::project

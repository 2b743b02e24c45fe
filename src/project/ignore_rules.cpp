/*
 * Turns ignore-file text into patterns and tests paths against them. Parsing classifies each line
 * once, recording its literal head and flags, so that matching can settle plain names and
 * `*suffix` patterns with a byte comparison and leave the rest to wildmatch. Patterns keep file
 * order and are searched from the end, because a later line overrides an earlier one.
 */
#include "project/ignore_rules.h"

#include <cstring>

#include "common/file_reader.h"
#include "project/wildmatch.h"

namespace kelt::project {
namespace {

size_t simple_length(std::string_view s) {
  // A backslash ends the literal part too: the bytes of `\#x` differ from the name it stands for,
  // so it must not be compared directly.
  const size_t n = s.find_first_of("*?[\\");
  return n == std::string_view::npos ? s.size() : n;
}

// Trailing spaces are dropped unless the last one is escaped with a backslash.
std::string_view trim_trailing_spaces(std::string_view s) {
  size_t last_space = std::string_view::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ' ') {
      if (last_space == std::string_view::npos) last_space = i;
    } else if (s[i] == '\\') {
      // The escaped byte is skipped, so a space after a backslash survives; a lone backslash at
      // the end leaves the line untouched.
      if (++i == s.size()) return s;
      last_space = std::string_view::npos;
    } else {
      last_space = std::string_view::npos;
    }
  }
  return last_space == std::string_view::npos ? s : s.substr(0, last_space);
}

}  // namespace

std::optional<IgnorePattern> parse_ignore_line(std::string_view line) {
  // A NUL ends the line the way it ends git's C string.
  if (const size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line[0] == '#') return std::nullopt;
  line = trim_trailing_spaces(line);
  IgnorePattern p;
  if (!line.empty() && line[0] == '!') {
    p.negated = true;
    line.remove_prefix(1);
  }
  // The slash goes before the basename test: `build/` still matches at any depth, while `/build`
  // and `a/b/` are tied to the ignore file's folder.
  if (!line.empty() && line.back() == '/') {
    p.dir_only = true;
    line.remove_suffix(1);
  }
  p.basename_only = line.find('/') == std::string_view::npos;
  p.literal_prefix = simple_length(line);
  // `*.o` qualifies: one star, then 2 literal bytes out of 3. A lone `*` does too and matches
  // every name. `*a/b` also sets the flag, but matches() reads it only for basename patterns.
  p.ends_with = !line.empty() && line[0] == '*' && simple_length(line.substr(1)) == line.size() - 1;
  p.glob = std::string(line);
  return p;
}

bool IgnorePattern::matches(const char* rel, size_t rel_len, const char* name, size_t name_len,
                            bool is_dir) const {
  if (dir_only && !is_dir) return false;
  const char* g = glob.c_str();
  size_t g_len = glob.size();
  if (basename_only) {
    if (literal_prefix == g_len) return g_len == name_len && std::memcmp(g, name, name_len) == 0;
    if (ends_with)
      return g_len - 1 <= name_len && std::memcmp(g + 1, name + name_len - (g_len - 1), g_len - 1) == 0;
    return wildmatch(g, name, false);
  }
  size_t prefix = literal_prefix;
  if (*g == '/') {
    ++g;
    --g_len;
    if (prefix) --prefix;
  }
  // Like git, the literal head is compared first and the wildcard part matched on its own.
  if (prefix) {
    if (prefix > rel_len || std::memcmp(g, rel, prefix) != 0) return false;
    g += prefix;
    g_len -= prefix;
    rel += prefix;
    rel_len -= prefix;
    // A fully literal pattern must use up the path: `a/b` does not match `a/bc`.
    if (g_len == 0) return rel_len == 0;
  }
  return wildmatch(g, rel, true);
}

IgnoreFile IgnoreFile::parse(std::string_view contents) {
  IgnoreFile file;
  if (contents.starts_with("\xEF\xBB\xBF")) contents.remove_prefix(3);
  while (!contents.empty()) {
    const size_t nl = contents.find('\n');
    const std::string_view line = contents.substr(0, nl);
    if (auto p = parse_ignore_line(line)) file.patterns_.push_back(std::move(*p));
    if (nl == std::string_view::npos) break;
    contents.remove_prefix(nl + 1);
  }
  return file;
}

std::optional<IgnoreFile> IgnoreFile::load(const std::string& path) {
  const auto data = kelt::read_whole_file(path);
  if (!data) return std::nullopt;
  return parse(*data);
}

const IgnorePattern* IgnoreFile::last_match(const char* rel, size_t rel_len, const char* name, size_t name_len,
                                            bool is_dir) const {
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it)
    if (it->matches(rel, rel_len, name, name_len, is_dir)) return &*it;
  return nullptr;
}

IgnoreVerdict IgnoreFile::verdict(std::string_view rel, bool is_dir) const {
  // matches() needs NUL-terminated text, which a view does not promise; the name is a pointer into
  // this same copy.
  const std::string path(rel);
  const size_t slash = path.rfind('/');
  const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  const IgnorePattern* p =
      last_match(path.c_str(), path.size(), path.c_str() + name_at, path.size() - name_at, is_dir);
  if (!p) return IgnoreVerdict::None;
  return p->negated ? IgnoreVerdict::Include : IgnoreVerdict::Ignore;
}

}  // namespace kelt::project

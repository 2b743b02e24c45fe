#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelt::project {

enum class IgnoreVerdict { None, Ignore, Include };

// One line of an ignore file, as git reads it.
struct IgnorePattern {
  std::string glob;           // without the leading "!" and the trailing "/"
  size_t literal_prefix = 0;  // bytes before the first wildcard or escape
  bool negated = false;       // "!pattern": re-includes
  bool dir_only = false;      // "pattern/": folders only
  bool basename_only = false; // no slash inside: matches the name at any depth
  bool ends_with = false;     // "*literal": a suffix test is enough

  // `rel` is the path relative to the ignore file's folder ('/'-separated, NUL-terminated),
  // `name` its last component (a suffix of `rel`).
  bool matches(const char* rel, size_t rel_len, const char* name, size_t name_len, bool is_dir) const;
};

// The patterns of one ignore file (a .gitignore, .ignore, info/exclude or global excludes file).
class IgnoreFile {
 public:
  static IgnoreFile parse(std::string_view contents);
  // Nothing when the file is missing or unreadable.
  static std::optional<IgnoreFile> load(const std::string& file);

  bool empty() const { return patterns_.empty(); }
  const std::vector<IgnorePattern>& patterns() const { return patterns_; }

  // The last pattern that matches decides; nullptr when none does.
  const IgnorePattern* last_match(const char* rel, size_t rel_len, const char* name, size_t name_len,
                                  bool is_dir) const;
  IgnoreVerdict verdict(std::string_view rel, bool is_dir) const;

 private:
  std::vector<IgnorePattern> patterns_;
};

// Parses one line; nothing for blank lines and comments.
std::optional<IgnorePattern> parse_ignore_line(std::string_view line);

}  // namespace kelt::project

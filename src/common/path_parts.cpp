/*
 * Splits and joins paths purely as text, so "." and ".." count as ordinary components.
 */
#include "common/path_parts.h"

namespace kelt {

std::optional<std::string> parent_of(const std::string& path) {
  const size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return std::nullopt;  // "" or only separators
  const size_t slash = path.rfind('/', end);
  if (slash == std::string::npos) return std::string();
  // Skips repeated separators: in "a//b" slash is 2 and parent_end 0, giving "a".
  const size_t parent_end = path.find_last_not_of('/', slash);
  if (parent_end == std::string::npos) return std::string("/");
  return path.substr(0, parent_end + 1);
}

std::string join_path(const std::string& folder, std::string_view name) {
  std::string joined;
  joined.reserve(folder.size() + 1 + name.size());
  joined.append(folder);
  // No separator after an empty folder, or "x" would become the absolute "/x".
  if (!folder.empty() && folder.back() != '/') joined.push_back('/');
  joined.append(name);
  return joined;
}

}  // namespace kelt

#include "files/directory_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "files/os_error.h"
#include "files/path_parts.h"

namespace kelt {
namespace {

constexpr int32_t kDefaultDepth = 6;

// Bulky build and dependency folders the explorer never shows.
constexpr std::array<std::string_view, 6> kSkippedNames = {"node_modules", "target",      "dist",
                                                           "build",        "__pycache__", "coverage"};

bool is_left_out(std::string_view name) {
  if (!name.empty() && name.front() == '.') return true;
  return std::ranges::find(kSkippedNames, name) != kSkippedNames.end();
}

struct Entry {
  std::string name;
  bool is_dir;
};

// d_type answers for plain entries without a stat; links (followed) and unknown types need one.
bool entry_is_dir(int folder_fd, const dirent& entry) {
  switch (entry.d_type) {
    case DT_DIR:
      return true;
    case DT_LNK:
    case DT_UNKNOWN: {
      struct stat st;
      return fstatat(folder_fd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    default:
      return false;
  }
}

// The listed entries of one folder, folders first, then by the raw bytes of the name.
// The folder is closed before the caller descends, so deep trees hold one descriptor at a time.
std::vector<Entry> list_folder(const std::string& folder) {
  std::vector<Entry> entries;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return entries;
  const int fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (is_left_out(name)) continue;  // also drops "." and ".."
    entries.push_back({std::string(name), entry_is_dir(fd, *entry)});
  }
  closedir(dir);
  std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return a.name < b.name;  // std::string compares as unsigned bytes
  });
  return entries;
}

// `folder` is the path used on disk; `shown` is the same path as text for the interface.
void read_level(const std::string& folder, const std::string& shown, Json& out, int32_t level, int32_t max_level) {
  if (level > max_level) return;
  for (Entry& entry : list_folder(folder)) {
    std::string shown_name = to_utf8_lossy(entry.name);
    std::string shown_path = join_path(shown, shown_name);
    Json children = Json::array();
    if (level < max_level && entry.is_dir) {
      read_level(join_path(folder, entry.name), shown_path, children, level + 1, max_level);
    }
    Json node = Json::object();
    node["name"] = std::move(shown_name);
    node["path"] = std::move(shown_path);
    node["is_dir"] = entry.is_dir;
    node["children"] = std::move(children);
    out.push_back(std::move(node));
  }
}

}  // namespace

void read_dir_recursive(const std::string& folder, Json& out, int32_t level, int32_t max_level) {
  if (contains_nul(folder)) return;
  read_level(folder, to_utf8_lossy(folder), out, level, max_level);
}

Result get_directory_tree(const std::string& path, std::optional<int32_t> depth) {
  if (path.empty()) return fail("Ruta vacía");
  Json tree = Json::array();
  read_dir_recursive(path, tree, 0, depth.value_or(kDefaultDepth));
  return tree;
}

}  // namespace kelt

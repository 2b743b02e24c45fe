#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelt::project {

enum class EntryKind { Dir, File, LinkToDir, LinkToFile, Other };

struct WalkOptions {
  int max_depth = -1;                   // the root is depth 0; negative = no limit
  std::vector<std::string> skip_names;  // entries with these exact names are neither yielded nor entered
  bool skip_names_any_case = false;     // ... or with these names in any (ASCII) case
  unsigned threads = 1;                 // folders are read and entries visited on this many threads
};

struct WalkEntry {
  const std::string& path;  // absolute, under the root's resolved path: open the entry with it
  size_t relative_at;       // path.substr(relative_at) is the path below the root ("" for the root)
  EntryKind kind;
  int depth;
  uint32_t token;   // identifies the entry in the walk order returned by walk_project
  unsigned worker;  // 0 .. threads-1: which thread runs this visit
  // The open folder holding the entry and the entry's name in it: openat(folder_fd, name) saves
  // the kernel a walk down the whole path. Valid during the visit only.
  int folder_fd;
  const char* name;

  std::string_view relative() const { return std::string_view(path).substr(relative_at); }
  bool is_file() const { return kind == EntryKind::File || kind == EntryKind::LinkToFile; }
};

// The project walk: the root and everything below it, depth first in the order the file system
// lists each folder, without hidden entries and what ignore files exclude (.ignore always;
// .gitignore, info/exclude and the global excludes file inside a git repository; those of the
// root's parent folders too); links to folders are yielded, not entered; unreadable folders are
// skipped. `visit` runs for every yielded entry, on several threads when asked. Returns the
// tokens of all yielded entries in walk order; nothing when the root cannot be read.
std::vector<uint32_t> walk_project(const std::string& root, const WalkOptions& options,
                                   const std::function<void(const WalkEntry&)>& visit);

// Runs `visit` (returning std::optional<T>) on every yielded entry and hands back the values
// it produced in walk order, whatever thread produced them.
template <class T, class Visit>
std::vector<T> collect_in_walk_order(const std::string& root, const WalkOptions& options, Visit&& visit) {
  std::vector<std::vector<std::pair<uint32_t, T>>> per_worker(std::max(1u, options.threads));
  const std::vector<uint32_t> order = walk_project(root, options, [&](const WalkEntry& entry) {
    if (std::optional<T> value = visit(entry)) per_worker[entry.worker].emplace_back(entry.token, std::move(*value));
  });
  std::vector<uint32_t> rank(order.size());
  for (uint32_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
  // Sort references, then move each value once.
  std::vector<std::pair<uint32_t, T*>> all;
  for (auto& values : per_worker)
    for (auto& v : values) all.emplace_back(rank[v.first], &v.second);
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<T> out;
  out.reserve(all.size());
  for (auto& v : all) out.push_back(std::move(*v.second));
  return out;
}

}  // namespace kelt::project

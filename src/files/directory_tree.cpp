#include "files/directory_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "common/os_error.h"
#include "common/path_parts.h"
#include "common/skipped_names.h"
#include "common/utf8.h"

namespace kelt {
namespace {

constexpr int32_t kDefaultDepth = 6;

// Bulky build and dependency folders the explorer never shows.
bool is_left_out(std::string_view name) {
  if (!name.empty() && name.front() == '.') return true;
  return std::ranges::find(kSkippedFolderNames, name) != kSkippedFolderNames.end();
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
// The folder is closed before anything below it is listed: a walking thread holds one descriptor at a time.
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

// One folder to list: `folder` is the path used on disk, `shown` the same path as text for the
// interface, `out` the array its nodes are appended to.
struct Job {
  std::string folder;
  std::string shown;
  Json* out;
  int32_t level;
};

// Lists folders on every core. Each folder's nodes are appended in order before any of them is
// descended, so a sub-folder's `children` array stays put while another thread fills it and the
// result keeps the sorted order whatever the threads' timing. Folders near the top are shared
// out as jobs; deeper ones are walked in place by the thread that found them.
class TreeWalk {
 public:
  explicit TreeWalk(int32_t max_level) : max_level_(max_level) {}

  void run(Job first) {
    queue_.push_back(std::move(first));
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    std::vector<std::jthread> helpers;
    try {
      for (unsigned i = 1; i < cores; ++i) helpers.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // No thread to spare: the threads we have (at least this one) finish the walk.
    }
    work();
  }

 private:
  static constexpr unsigned kMaxThreads = 4;
  static constexpr int32_t kSharedLevels = 3;

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !queue_.empty() || busy_ == 0; });
      if (queue_.empty()) return;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      ++busy_;
      lock.unlock();
      list(job);
      lock.lock();
      if (--busy_ == 0 && queue_.empty()) changed_.notify_all();
    }
  }

  void share(Job job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
    }
    changed_.notify_one();
  }

  void list(const Job& job) {
    if (job.level > max_level_) return;
    const std::vector<Entry> entries = list_folder(job.folder);
    Json& out = *job.out;
    const size_t first = out.size();
    out.get_ref<Json::array_t&>().reserve(first + entries.size());
    for (const Entry& entry : entries) {
      std::string shown_name = to_utf8_lossy(entry.name);
      std::string shown_path = join_path(job.shown, shown_name);
      Json node = Json::object();
      node.get_ref<Json::object_t&>().reserve(4);  // one allocation per node instead of three
      node["name"] = std::move(shown_name);
      node["path"] = std::move(shown_path);
      node["is_dir"] = entry.is_dir;
      node["children"] = Json::array();
      out.push_back(std::move(node));
    }
    if (job.level >= max_level_) return;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].is_dir) continue;
      Json& node = out[first + i];
      Job child{join_path(job.folder, entries[i].name), node["path"].get<std::string>(), &node["children"],
                job.level + 1};
      if (child.level <= kSharedLevels) {
        share(std::move(child));
      } else {
        list(child);
      }
    }
  }

  const int32_t max_level_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  unsigned busy_ = 0;
};

}  // namespace

void read_dir_recursive(const std::string& folder, Json& out, int32_t level, int32_t max_level) {
  if (contains_nul(folder)) return;
  if (!out.is_array()) out = Json::array();
  TreeWalk(max_level).run(Job{folder, to_utf8_lossy(folder), &out, level});
}

Result get_directory_tree(const std::string& path, std::optional<int32_t> depth) {
  if (path.empty()) return fail("Ruta vacía");
  Json tree = Json::array();
  read_dir_recursive(path, tree, 0, depth.value_or(kDefaultDepth));
  return tree;
}

}  // namespace kelt

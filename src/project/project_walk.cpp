/*
 * Walks a folder tree on as many threads as asked and still reports one depth-first order. Folders
 * wait as jobs on a shared stack; a worker pops one, reads it whole, applies the ignore rules,
 * visits the entries it keeps and pushes the sub-folders to enter. Tokens follow the order in
 * which threads reach entries, so a tree of nodes records the listing order and is flattened after
 * the workers have joined. The root is visited before them, on the calling thread.
 */
#include "project/project_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "project/git_excludes.h"
#include "project/ignore_stack.h"

namespace kelt::project {
namespace {

// The yielded entries of one folder in listing order; sub-folders that were entered carry
// their own node, so the walk order is a depth-first reading of this tree.
struct OrderNode {
  struct Child {
    uint32_t token;
    // Null for files, links and folders that the depth limit keeps closed.
    std::unique_ptr<OrderNode> folder;
  };
  std::vector<Child> children;
};

struct FolderJob {
  std::string path;
  int depth;
  std::shared_ptr<const IgnoreLevel> level;  // of the folder above
  // Points into the tree owned by walk_project. Each entered folder's node is its own heap
  // allocation, so it stays put while the parent's children vector grows.
  OrderNode* node;
};

EntryKind kind_of(int folder_fd, const char* name, unsigned char d_type) {
  struct stat st;
  if (d_type == DT_DIR) return EntryKind::Dir;
  if (d_type == DT_REG) return EntryKind::File;
  // Some file systems leave d_type unset. The entry is then examined without following links, and
  // a link falls through to the second fstatat, which looks at its target.
  if (d_type == DT_UNKNOWN) {
    if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
    if (S_ISDIR(st.st_mode)) return EntryKind::Dir;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    if (!S_ISLNK(st.st_mode)) return EntryKind::Other;
  } else if (d_type != DT_LNK) {
    return EntryKind::Other;
  }
  if (::fstatat(folder_fd, name, &st, 0) != 0) return EntryKind::Other;  // a broken link
  if (S_ISDIR(st.st_mode)) return EntryKind::LinkToDir;
  if (S_ISREG(st.st_mode)) return EntryKind::LinkToFile;
  return EntryKind::Other;
}

class Walker {
 public:
  Walker(const WalkOptions& options, const std::function<void(const WalkEntry&)>& visit, size_t relative_at)
      : options_(options), visit_(visit), relative_at_(relative_at) {
    if (auto path = global_excludes_path()) global_ = IgnoreFile::load(*path);
    if (global_ && global_->empty()) global_.reset();
  }

  // Relaxed order is enough because tokens need only be unique. They must also run from 0 without
  // gaps: collect_in_walk_order uses them as indexes into a table as long as the returned order.
  uint32_t next_token() { return tokens_.fetch_add(1, std::memory_order_relaxed); }

  void run(FolderJob root) {
    jobs_.push_back(std::move(root));
    const unsigned threads = std::max(1u, options_.threads);
    std::vector<std::thread> helpers;
    for (unsigned w = 1; w < threads; ++w) helpers.emplace_back([this, w] { work(w); });
    // The calling thread is worker 0, so threads = 1 starts no helper.
    work(0);
    for (auto& t : helpers) t.join();
  }

 private:
  void work(unsigned worker) {
    std::vector<FolderJob> found;
    std::unique_lock lock(mutex_);
    while (true) {
      // An empty stack alone does not end the walk: a busy worker may still push sub-folders.
      ready_.wait(lock, [&] { return !jobs_.empty() || busy_ == 0; });
      if (jobs_.empty()) return;
      FolderJob job = std::move(jobs_.back());
      jobs_.pop_back();
      ++busy_;
      lock.unlock();
      // Runs without the lock, so visits on different workers overlap.
      read_folder(job, worker, found);
      lock.lock();
      --busy_;
      // Pushed in reverse so that the stack hands them out in listing order.
      for (auto it = found.rbegin(); it != found.rend(); ++it) jobs_.push_back(std::move(*it));
      found.clear();
      if (!jobs_.empty() || busy_ == 0) ready_.notify_all();
    }
  }

  bool skipped_name(std::string_view name) const {
    for (const auto& s : options_.skip_names) {
      if (name == s) return true;
      if (options_.skip_names_any_case && name.size() == s.size() && ::strncasecmp(name.data(), s.data(), s.size()) == 0)
        return true;
    }
    return false;
  }

  void read_folder(FolderJob& job, unsigned worker, std::vector<FolderJob>& found) {
    DIR* dir = ::opendir(job.path.c_str());
    if (!dir) return;
    // Names go into one buffer: a string per entry would cost an allocation each.
    thread_local std::string names;
    // Offsets into names, not pointers, because appending may move the buffer.
    thread_local std::vector<std::pair<uint32_t, unsigned char>> listed;
    names.clear();
    listed.clear();
    FolderIgnoreFiles present;
    // The whole folder is listed before any entry is judged, since an ignore file can come after
    // the entries it governs.
    while (const dirent* e = ::readdir(dir)) {
      const char* n = e->d_name;
      if (n[0] == '.') {
        if (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')) continue;
        if (std::strcmp(n, ".ignore") == 0) present.dot_ignore = true;
        else if (std::strcmp(n, ".gitignore") == 0) present.gitignore = true;
        else if (std::strcmp(n, ".git") == 0) present.git = true;
      }
      listed.emplace_back(uint32_t(names.size()), e->d_type);
      names.append(n).push_back('\0');
    }
    // Owned by dir, so closedir has to wait until the last visit is over.
    const int folder_fd = ::dirfd(dir);
    // Keeps entries of "/" from getting a double slash.
    const std::string base = job.path == "/" ? std::string() : job.path;
    if (present.git) {
      // Only an existing target counts (a dangling ".git" link does not make a repository).
      struct stat st;
      present.git = ::stat((base + "/.git").c_str(), &st) == 0;
    }
    const auto level = IgnoreLevel::for_folder(job.level, job.path, present);
    const int depth = job.depth + 1;
    // With max_depth 1, the root's entries have depth 1; 1 < 1 is false, so they are yielded but
    // not entered.
    const bool enter = options_.max_depth < 0 || depth < options_.max_depth;
    std::string path;
    for (const auto& [at, type] : listed) {
      const char* name = names.c_str() + at;
      const std::string_view name_view(name);
      if (skipped_name(name_view)) continue;
      path.assign(base).append("/").append(name_view);
      const EntryKind kind = kind_of(folder_fd, name, type);
      const IgnoreVerdict verdict = decide(level.get(), global_ ? &*global_ : nullptr, path,
                                           path.size() - name_view.size(), kind == EntryKind::Dir);
      if (verdict == IgnoreVerdict::Ignore) continue;
      // Hidden entries stay out unless an ignore file explicitly re-includes them.
      if (verdict == IgnoreVerdict::None && name[0] == '.') continue;
      // Taken only once the entry is certain to be yielded; a token for a dropped entry would
      // leave a gap.
      const uint32_t token = next_token();
      auto& child = job.node->children.emplace_back(OrderNode::Child{token, nullptr});
      if (kind == EntryKind::Dir && enter) {
        child.folder = std::make_unique<OrderNode>();
        found.push_back({path, depth, level, child.folder.get()});
      }
      visit_(WalkEntry{path, relative_at_, kind, depth, token, worker, folder_fd, name});
    }
    ::closedir(dir);
  }

  const WalkOptions& options_;
  const std::function<void(const WalkEntry&)>& visit_;
  const size_t relative_at_;
  std::optional<IgnoreFile> global_;
  std::atomic<uint32_t> tokens_{0};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<FolderJob> jobs_;
  unsigned busy_ = 0;
};

// Uses its own stack, so deep trees do not deepen the call stack. If a (token 1) holds c (token 3)
// and is followed by b (token 2), the order gets 1, 3, 2.
void append_order(const OrderNode& root, std::vector<uint32_t>& order) {
  std::vector<std::pair<const OrderNode*, size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next == node->children.size()) {
      stack.pop_back();
      continue;
    }
    // next refers into the stack's top element, so it is advanced before emplace_back may move
    // that element.
    const auto& child = node->children[next++];
    order.push_back(child.token);
    if (child.folder) stack.emplace_back(child.folder.get(), 0);
  }
}

}  // namespace

std::vector<uint32_t> walk_project(const std::string& root, const WalkOptions& options,
                                   const std::function<void(const WalkEntry&)>& visit) {
  struct stat st;
  if (root.empty() || ::stat(root.c_str(), &st) != 0) return {};
  char* resolved = ::realpath(root.c_str(), nullptr);
  if (!resolved) return {};
  const std::string path(resolved);
  std::free(resolved);
  // For "/home/p" this is 8, so "/home/p/x" gives "x"; "/" already ends in its slash.
  const size_t relative_at = path == "/" ? 1 : path.size() + 1;

  Walker walker(options, visit, relative_at);
  const uint32_t root_token = walker.next_token();
  const EntryKind kind = S_ISDIR(st.st_mode) ? EntryKind::Dir : S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
  // The root's relative path is empty whatever its name: point past its end.
  visit(WalkEntry{path, path.size(), kind, 0, root_token, 0, AT_FDCWD, path.c_str()});
  std::vector<uint32_t> order{root_token};
  if (kind != EntryKind::Dir || options.max_depth == 0) return order;

  OrderNode tree;
  std::shared_ptr<const IgnoreLevel> parents;
  // "/home/p" gives "/home"; for "/p" the slash is at 0, so one character is kept and the parent
  // is "/".
  if (path != "/") parents = IgnoreLevel::probe_with_parents(path.substr(0, path.rfind('/') ? path.rfind('/') : 1));
  walker.run(FolderJob{path, 0, std::move(parents), &tree});
  append_order(tree, order);
  return order;
}

}  // namespace kelt::project

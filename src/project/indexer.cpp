/*
 * Summarises a source tree as JSON: the code files found, a count per extension and the first
 * declarations in them. index_project() walks the tree, keeps the entries that code_file()
 * accepts, then has first_symbols() read those files in growing batches on up to two threads.
 * Results are merged by file index, so the lists follow the walk and not the threads' timing.
 */
#include "project/indexer.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "common/skipped_names.h"
#include "common/utf8.h"
#include "project/file_text.h"
#include "project/project_walk.h"
#include "project/symbol_scan.h"

namespace kelt {
namespace {

constexpr int kMaxDepth = 8;
constexpr size_t kMaxSymbols = 150;
constexpr unsigned kThreads = 2;
constexpr std::array<std::string_view, 15> kCodeExtensions = {
    "c", "ts", "js", "py", "rs", "cs", "go", "rb", "kt", "tsx", "jsx", "cpp", "php", "java", "swift"};

struct CodeFile {
  std::string relative;  // raw bytes below the root
  std::string extension;
};

std::optional<CodeFile> code_file(const project::WalkEntry& entry) {
  if (!entry.is_file()) return std::nullopt;
  const std::string_view relative = entry.relative();
  // Just the last component is examined, so a dot in a folder's name is not taken for an
  // extension.
  const size_t slash = relative.rfind('/');
  std::string extension =
      project::lower_extension(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  if (std::find(kCodeExtensions.begin(), kCodeExtensions.end(), extension) == kCodeExtensions.end())
    return std::nullopt;
  return CodeFile{std::string(relative), std::move(extension)};
}

// The first 150 declarations in walk order. Files are read in walk order, a batch at a time on
// both threads, and reading stops once 150 are known: later files cannot change the list.
std::vector<std::string> first_symbols(const std::string& root, const std::vector<CodeFile>& files) {
  std::vector<std::string> symbols;
  size_t batch = 8;
  // start moves on by the old batch before batch doubles, giving files 0-7, 8-23, 24-55 and so on,
  // up to 512 at a time. Small first batches limit how much is read needlessly when the first
  // files already hold enough symbols.
  for (size_t start = 0; start < files.size() && symbols.size() < kMaxSymbols; start += batch, batch = std::min<size_t>(batch * 2, 512)) {
    const size_t end = std::min(files.size(), start + batch);
    // One slot per file, sized before the threads start: each index is claimed once through next,
    // so no two threads write the same list and no lock is needed.
    std::vector<std::vector<std::string>> found(end - start);
    std::atomic<size_t> next{start};
    auto work = [&] {
      std::string buffer, path;
      for (size_t i; (i = next.fetch_add(1)) < end;) {
        // An empty relative path is the root itself, when the root is a file.
        path.assign(root);
        if (!files[i].relative.empty()) path.append(root == "/" ? "" : "/").append(files[i].relative);
        const auto text = project::read_whole_file(AT_FDCWD, path.c_str(), buffer);
        // A file that cannot be read or is not valid UTF-8 gives no symbols but stays in the file
        // list.
        if (text && is_valid_utf8(*text))
          project::scan_symbols(*text, to_utf8_lossy(files[i].relative), kMaxSymbols, found[i - start]);
      }
    };
    if (end - start > 1) {
      std::thread helper(work);
      work();
      helper.join();
    } else {
      work();
    }
    for (auto& list : found)
      for (auto& s : list)
        if (symbols.size() < kMaxSymbols) symbols.push_back(std::move(s));
  }
  return symbols;
}

}  // namespace

Result index_project(const std::string& path) {
  project::WalkOptions options;
  options.max_depth = kMaxDepth;
  options.skip_names.assign(kSkippedFolderNames.begin(), kSkippedFolderNames.end());
  options.threads = kThreads;
  std::string root;  // the root's resolved path, which the walk's entries hang from
  std::vector<CodeFile> files;
  // With an empty path nothing is walked, and the summary has a total of 0 and empty lists.
  if (!path.empty()) {
    files = project::collect_in_walk_order<CodeFile>(path, options, [&](const project::WalkEntry& entry) {
      if (entry.depth == 0) root = entry.path;  // visited first, before any other thread starts
      return code_file(entry);
    });
  }
  // Has to run before the loop below, which moves the relative paths out of files.
  std::vector<std::string> symbols = first_symbols(root, files);

  Json file_list = Json::array();
  std::vector<std::pair<std::string, size_t>> counts;  // in order of first appearance
  for (size_t i = 0; i < files.size(); ++i) {
    // A linear search is enough, as at most 15 different extensions get past code_file().
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == files[i].extension; });
    if (it == counts.end()) counts.emplace_back(files[i].extension, 1);
    else ++it->second;
    std::string& relative = files[i].relative;
    file_list.push_back(is_valid_utf8(relative) ? std::move(relative) : to_utf8_lossy(relative));
  }
  Json languages = Json::array();
  for (const auto& [ext, count] : counts) languages.push_back(ext + ": " + std::to_string(count) + " archivos");

  Json summary = Json::object();
  // Counted before file_list is moved away below.
  summary["total_files"] = file_list.size();
  summary["languages"] = std::move(languages);
  summary["files"] = std::move(file_list);
  summary["symbols"] = std::move(symbols);
  return summary;
}

}  // namespace kelt

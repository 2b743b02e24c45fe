/*
 * Adds up file sizes with an explicit stack of folders still to list, so a deep tree uses heap
 * memory and not call stack.
 */
#include "models/folder_size.h"

#include <sys/stat.h>

#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace kelt {

uint64_t folder_size(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return 0;
  // Seeded with the start folder, so a link back to it is not entered a second time.
  std::set<std::pair<dev_t, ino_t>> entered{{info.st_dev, info.st_ino}};
  std::vector<fs::path> pending{folder};
  uint64_t total = 0;
  while (!pending.empty()) {
    const fs::path current = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    fs::directory_iterator it(current, ec), end;
    // A listing error ends this folder only; its sums so far stay and the pending folders are
    // still walked.
    for (; !ec && it != end; it.increment(ec)) {
      const fs::path& entry = it->path();
      if (::stat(entry.c_str(), &info) != 0) continue;
      if (S_ISDIR(info.st_mode)) {
        if (entered.insert({info.st_dev, info.st_ino}).second) pending.push_back(entry);
      } else {
        total += static_cast<uint64_t>(info.st_size);
      }
    }
  }
  return total;
}

}  // namespace kelt

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "common/os_error.h"
#include "common/path_parts.h"
#include "files/file_commands.h"

namespace kelt {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

// `open_folders` holds the folders from the start down to here: a link back to one of them is a
// cycle and adds nothing, while a folder reached twice by separate links is counted each time.
uint64_t size_below(const std::string& folder, std::vector<FolderId>& open_folders) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  const int fd = dirfd(dir);
  struct stat self;
  if (fstat(fd, &self) != 0 || std::ranges::find(open_folders, FolderId{self.st_dev, self.st_ino}) != open_folders.end()) {
    closedir(dir);
    return 0;
  }
  uint64_t total = 0;
  std::vector<std::string> subfolders;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, 0) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      subfolders.emplace_back(name);
    } else {
      total += static_cast<uint64_t>(st.st_size);
    }
  }
  closedir(dir);  // before descending, so deep trees hold one descriptor at a time
  open_folders.emplace_back(self.st_dev, self.st_ino);
  for (const std::string& name : subfolders) total += size_below(join_path(folder, name), open_folders);
  open_folders.pop_back();
  return total;
}

}  // namespace

uint64_t get_dir_size(const std::filesystem::path& folder) {
  if (contains_nul(folder.native())) return 0;
  std::vector<FolderId> open_folders;
  return size_below(folder.native(), open_folders);
}

}  // namespace kelt

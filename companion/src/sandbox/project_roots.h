#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "http_support.h"

namespace companion {

// The folders the writer and the sandbox may touch. Every check resolves `..` and symbolic
// links first, so a path only counts as inside when the file it reaches is inside.
class ProjectRoots {
 public:
  explicit ProjectRoots(std::vector<std::filesystem::path> roots) : roots_(std::move(roots)) {}

  // The real path of an existing folder inside a root, or the refusal.
  Step<std::string> folder(const std::string& path) const;
  // The real path a write to `path` would replace, inside a root, with missing folders above it
  // created; or the refusal. A final symbolic link counts as the file it points at.
  Step<std::string> file_to_write(const std::string& path) const;

 private:
  bool inside(const std::string& real_path) const;
  std::vector<std::filesystem::path> roots_;
};

}  // namespace companion

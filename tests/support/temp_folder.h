#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace kelt::test {

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "kelt-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    root_ = pattern;
    path_ = root_;
  }
  ~TempFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Folders a test made unreadable must be opened up again to be removed.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::string& root() const { return root_; }
  std::string str() const { return root_; }
  // Always inside the folder, even for a `relative` that starts with "/".
  std::filesystem::path operator/(std::string_view relative) const {
    return std::filesystem::path(root_ + "/" + std::string(relative));
  }

  // A file with `content` (its folders made as needed).
  std::filesystem::path write(std::string_view relative, std::string_view content) const {
    const auto full = *this / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + full.string());
    return full;
  }
  // A file of `size` bytes.
  std::filesystem::path file(std::string_view relative, size_t size = 0) const {
    return write(relative, std::string(size, 'x'));
  }
  std::filesystem::path folder(std::string_view relative) const {
    const auto full = *this / relative;
    std::filesystem::create_directories(full);
    return full;
  }
  // A symbolic link at `relative` pointing to `target` (taken as written).
  std::filesystem::path link(const std::string& target, std::string_view relative) const {
    const auto full = *this / relative;
    if (::symlink(target.c_str(), full.c_str()) != 0)
      throw std::system_error(errno, std::generic_category(), "symlink " + full.string());
    return full;
  }

  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

 private:
  std::string root_;
  std::filesystem::path path_;
};

// Writes `content` to `path`, making its folders.
inline void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace kelt::test

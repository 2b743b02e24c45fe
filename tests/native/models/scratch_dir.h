#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A temporary folder removed with the object; can stand in for HOME meanwhile.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelt-models-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    if (saved_home_) {
      if (had_home_)
        ::setenv("HOME", old_home_.c_str(), 1);
      else
        ::unsetenv("HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

  void become_home() {
    const char* home = std::getenv("HOME");
    had_home_ = home != nullptr;
    old_home_ = home ? home : "";
    saved_home_ = true;
    ::setenv("HOME", path_.c_str(), 1);
  }

  // Creates the file (and its folders) with `size` bytes; returns its path.
  std::filesystem::path file(const std::string& relative, size_t size = 0) const {
    const auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << std::string(size, 'x');
    return full;
  }
  std::filesystem::path folder(const std::string& relative) const {
    std::filesystem::create_directories(path_ / relative);
    return path_ / relative;
  }

 private:
  std::filesystem::path path_;
  bool saved_home_ = false;
  bool had_home_ = false;
  std::string old_home_;
};

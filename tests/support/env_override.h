#pragma once
// Environment variables set (or removed) for a scope and restored afterwards.
#include <stdlib.h>

#include <optional>
#include <string>

#include "temp_folder.h"

namespace kelt::test {

class EnvOverride {
 public:
  // Sets `name` to `value`; std::nullopt removes it.
  EnvOverride(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = ::getenv(name_.c_str())) saved_ = old;
    if (value)
      ::setenv(name_.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ~EnvOverride() {
    if (saved_)
      ::setenv(name_.c_str(), saved_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

inline std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// HOME and XDG_CONFIG_HOME pointed at a private folder for the test's lifetime, so that the
// user's own git configuration and global excludes stay out of it.
class IsolatedHome {
 public:
  IsolatedHome()
      : home_("kelt-home"),
        home_var_("HOME", home_.str()),
        xdg_var_("XDG_CONFIG_HOME", (home_.path() / ".config").string()),
        nosystem_var_("GIT_CONFIG_NOSYSTEM", "1") {}
  const std::filesystem::path& path() const { return home_.path(); }
  // The same environment as a prefix for command lines run through a shell.
  std::string env() const {
    return "env HOME=" + shell_quote(home_.str()) + " XDG_CONFIG_HOME=" +
           shell_quote((home_.path() / ".config").string()) + " GIT_CONFIG_NOSYSTEM=1 ";
  }

 private:
  TempFolder home_;
  EnvOverride home_var_, xdg_var_, nosystem_var_;
};

}  // namespace kelt::test

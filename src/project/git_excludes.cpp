/*
 * Works out where git keeps the exclude lists that are not .gitignore files: one for the user, one
 * for each repository. Both lookups build a path from environment variables, git config text or a
 * `.git` entry. They don't check that the resulting file exists, so the caller has to cope with a
 * missing one.
 */
#include "project/git_excludes.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "common/file_reader.h"

namespace kelt::project {
namespace {

std::optional<std::string> read_text(const std::string& path) {
  auto text = kelt::read_whole_file(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string expand_tilde(std::string_view value) {
  // Dropping just the tilde keeps the slash: with HOME=/home/u, `~/x` becomes `/home/u/x`. Other
  // forms, such as `~name/x`, stay as written.
  if (value.starts_with("~/")) return env("HOME") + std::string(value.substr(1));
  return std::string(value);
}

// core.excludesFile of one git config file: the last assignment in a [core] section wins.
std::optional<std::string> excludes_file_setting(const std::string& config_path) {
  const auto text = read_text(config_path);
  if (!text) return std::nullopt;
  std::optional<std::string> found;
  bool in_core = false;
  std::istringstream lines(*text);
  for (std::string raw; std::getline(lines, raw);) {
    std::string_view line = trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // Only a plain `[core]` header counts, in any letter case; `[core "x"]` turns in_core off.
      // What follows the bracket is parsed as a setting, so `[core] excludesFile = ~/x` on one
      // line works.
      in_core = close != std::string_view::npos && lower(trim(line.substr(1, close - 1))) == "core";
      line = close == std::string_view::npos ? std::string_view() : trim(line.substr(close + 1));
      if (line.empty()) continue;
    }
    if (!in_core) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || lower(trim(line.substr(0, eq))) != "excludesfile") continue;
    std::string_view value = trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!value.empty()) found = expand_tilde(value);
  }
  return found;
}

std::string config_home() {
  const std::string xdg = env("XDG_CONFIG_HOME");
  return xdg.empty() ? env("HOME") + "/.config" : xdg;
}

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> global_excludes_path() {
  if (const std::string home = env("HOME"); !home.empty())
    if (auto path = excludes_file_setting(home + "/.gitconfig")) return path;
  if (auto path = excludes_file_setting(config_home() + "/git/config")) return path;
  // With neither variable set, config_home() would yield `/.config`, so no default is made up.
  if (env("XDG_CONFIG_HOME").empty() && env("HOME").empty()) return std::nullopt;
  return config_home() + "/git/ignore";
}

std::optional<std::string> repository_exclude_path(const std::string& dir) {
  const std::string dot_git = dir + "/.git";
  if (is_dir(dot_git)) return dot_git + "/info/exclude";
  // A ".git" file: "gitdir: <path>", and a linked worktree's git folder names the shared one
  // in its "commondir" file.
  const auto text = read_text(dot_git);
  if (!text) return std::nullopt;
  std::string_view line = trim(*text);
  if (!line.starts_with("gitdir:")) return std::nullopt;
  std::string git_dir(trim(line.substr(7)));
  // A relative path counts from the folder holding the `.git` file, not from the process's working
  // folder.
  if (!git_dir.starts_with('/')) git_dir = dir + "/" + git_dir;
  if (const auto common = read_text(git_dir + "/commondir")) {
    std::string c(trim(*common));
    // For a git folder `/r/.git/worktrees/w` with `../..` in commondir this gives
    // `/r/.git/worktrees/w/../..`, which resolves to the shared `/r/.git`. Without that file the
    // git folder itself is used.
    git_dir = c.starts_with('/') ? c : git_dir + "/" + c;
  }
  return git_dir + "/info/exclude";
}

}  // namespace kelt::project

#pragma once
#include <optional>
#include <string>

namespace kelt::project {

// The user's global excludes file: git's core.excludesFile from ~/.gitconfig (first) or
// $XDG_CONFIG_HOME/git/config (~/.config/git/config), else $XDG_CONFIG_HOME/git/ignore
// (~/.config/git/ignore).
std::optional<std::string> global_excludes_path();

// The info/exclude file of the repository whose work tree is `dir` (`dir` holds the `.git`
// entry; a `.git` file points at the real git folder, as in worktrees and submodules).
std::optional<std::string> repository_exclude_path(const std::string& dir);

}  // namespace kelt::project

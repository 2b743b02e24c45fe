#pragma once
#include <memory>
#include <optional>
#include <string>

#include "project/ignore_rules.h"

namespace kelt::project {

// What one folder's name listing tells about the ignore files in it.
struct FolderIgnoreFiles {
  bool dot_ignore = false;  // ".ignore"
  bool gitignore = false;   // ".gitignore"
  bool git = false;         // ".git" (folder, or file of a worktree or submodule)
};

// The ignore files of one folder, linked to those of the nearest folder above that has any.
// Immutable once built, so the folders below share it across threads.
struct IgnoreLevel {
  std::shared_ptr<const IgnoreLevel> parent;
  size_t offset = 0;  // paths relative to this folder start at this index of an absolute path
  std::optional<IgnoreFile> dot_ignore, gitignore, exclude;
  bool has_git = false;  // this folder is a repository's work tree top
  bool any_git = false;  // this folder lies inside a git repository

  // The level for `folder` (absolute, no trailing slash but for "/"), or `parent` itself
  // when the folder adds nothing.
  static std::shared_ptr<const IgnoreLevel> for_folder(std::shared_ptr<const IgnoreLevel> parent,
                                                       const std::string& folder, const FolderIgnoreFiles& present);
  // Same, finding the files by trying to open them.
  static std::shared_ptr<const IgnoreLevel> probe(std::shared_ptr<const IgnoreLevel> parent, const std::string& folder);
  // The levels of `folder` and of every folder above it, up to "/".
  static std::shared_ptr<const IgnoreLevel> probe_with_parents(const std::string& folder);
};

// The decision for the entry at absolute path `path` (its name starting at `name_at`) inside the
// folder whose level is `level`: .ignore files first (deepest first), then .gitignore files up to
// the repository's top, then info/exclude, then the global excludes; the first that matches wins.
IgnoreVerdict decide(const IgnoreLevel* level, const IgnoreFile* global_excludes, const std::string& path,
                     size_t name_at, bool is_dir);

}  // namespace kelt::project

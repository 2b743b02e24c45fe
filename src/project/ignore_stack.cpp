/*
 * Builds a chain of per-folder ignore files and decides from it whether an entry is ignored. A
 * folder that adds nothing gets its parent's level back, so a lookup climbs only through folders
 * that matter. probe() and probe_with_parents() find out by stat what for_folder() takes as given;
 * decide() then walks from the deepest level to the top.
 */
#include "project/ignore_stack.h"

#include <sys/stat.h>

#include "project/git_excludes.h"

namespace kelt::project {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string child(const std::string& folder, const char* name) {
  return folder == "/" ? "/" + std::string(name) : folder + "/" + name;
}

std::optional<IgnoreFile> load_nonempty(const std::string& path) {
  auto file = IgnoreFile::load(path);
  if (file && file->empty()) return std::nullopt;
  return file;
}

IgnoreVerdict verdict_of(const IgnorePattern* p) {
  if (!p) return IgnoreVerdict::None;
  return p->negated ? IgnoreVerdict::Include : IgnoreVerdict::Ignore;
}

}  // namespace

std::shared_ptr<const IgnoreLevel> IgnoreLevel::for_folder(std::shared_ptr<const IgnoreLevel> parent,
                                                           const std::string& folder,
                                                           const FolderIgnoreFiles& present) {
  const bool has_git = present.git;
  const bool any_git = has_git || (parent && parent->any_git);
  // A .gitignore outside any repository never applies, not even to a repository below it,
  // since matching stops at the repository's top.
  if (!present.dot_ignore && !has_git && !(present.gitignore && any_git)) return parent;
  auto level = std::make_shared<IgnoreLevel>();
  // The extra 1 is for the slash: `/home/p` gives 8, and `/home/p/src/a.c` from index 8 is
  // `src/a.c`. For `/` the slash is already the whole name.
  level->offset = folder == "/" ? 1 : folder.size() + 1;
  level->has_git = has_git;
  level->any_git = any_git;
  if (present.dot_ignore) level->dot_ignore = load_nonempty(child(folder, ".ignore"));
  if (present.gitignore && any_git) level->gitignore = load_nonempty(child(folder, ".gitignore"));
  if (has_git)
    if (auto path = repository_exclude_path(folder)) level->exclude = load_nonempty(*path);
  // Checked again after loading, as the files present may hold no patterns. A repository top keeps
  // its level even then: decide() needs has_git to know where to stop.
  if (!has_git && !level->dot_ignore && !level->gitignore) return parent;
  level->parent = std::move(parent);
  return level;
}

std::shared_ptr<const IgnoreLevel> IgnoreLevel::probe(std::shared_ptr<const IgnoreLevel> parent,
                                                      const std::string& folder) {
  FolderIgnoreFiles present;
  present.dot_ignore = exists(child(folder, ".ignore"));
  present.gitignore = exists(child(folder, ".gitignore"));
  present.git = exists(child(folder, ".git"));
  return for_folder(std::move(parent), folder, present);
}

std::shared_ptr<const IgnoreLevel> IgnoreLevel::probe_with_parents(const std::string& folder) {
  std::shared_ptr<const IgnoreLevel> level = probe(nullptr, "/");
  // For `/a/b` this probes `/a`, then finds no more slashes, and substr with npos yields the whole
  // `/a/b` before the break. For `/` the loop does not run, as it was probed above.
  for (size_t slash = folder.find('/', 1); folder.size() > 1; slash = folder.find('/', slash + 1)) {
    level = probe(std::move(level), folder.substr(0, slash));
    if (slash == std::string::npos) break;
  }
  return level;
}

IgnoreVerdict decide(const IgnoreLevel* level, const IgnoreFile* global_excludes, const std::string& path,
                     size_t name_at, bool is_dir) {
  if (!level) return IgnoreVerdict::None;
  const char* s = path.c_str();
  const char* name = s + name_at;
  const size_t name_len = path.size() - name_at;
  const bool any_git = level->any_git;
  bool saw_git = false;
  size_t repo_offset = 0;
  IgnoreVerdict dot_ignore = IgnoreVerdict::None, gitignore = IgnoreVerdict::None, exclude = IgnoreVerdict::None;
  for (const IgnoreLevel* l = level; l; l = l->parent.get()) {
    // `path` must lie below each level's folder, or this offset would run past its end and rel_len
    // would wrap around.
    const char* rel = s + l->offset;
    const size_t rel_len = path.size() - l->offset;
    // Each kind keeps its first verdict other than None, so a deeper `!x.log` beats `*.log` higher
    // up. The .ignore files above the repository's top are consulted as well.
    if (dot_ignore == IgnoreVerdict::None && l->dot_ignore)
      dot_ignore = verdict_of(l->dot_ignore->last_match(rel, rel_len, name, name_len, is_dir));
    if (any_git && !saw_git) {
      if (gitignore == IgnoreVerdict::None && l->gitignore)
        gitignore = verdict_of(l->gitignore->last_match(rel, rel_len, name, name_len, is_dir));
      if (exclude == IgnoreVerdict::None && l->exclude)
        exclude = verdict_of(l->exclude->last_match(rel, rel_len, name, name_len, is_dir));
      // Set after this level's own files were tried, so the top's .gitignore and exclude still
      // count but those above it do not.
      if (l->has_git) {
        saw_git = true;
        repo_offset = l->offset;
      }
    }
  }
  if (dot_ignore != IgnoreVerdict::None) return dot_ignore;
  if (gitignore != IgnoreVerdict::None) return gitignore;
  if (exclude != IgnoreVerdict::None) return exclude;
  // Global patterns are matched relative to the repository's top, and not at all outside one.
  if (any_git && saw_git && global_excludes)
    return verdict_of(global_excludes->last_match(s + repo_offset, path.size() - repo_offset, name, name_len, is_dir));
  return IgnoreVerdict::None;
}

}  // namespace kelt::project

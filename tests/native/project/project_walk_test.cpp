/*
 * Lays out small trees, some of them real git repositories, and checks which entries the project
 * walk yields, in which order and of which kind. Most tests go through the local `walk` helper,
 * which gets its results in walk order; the others call `walk_project` with a callback and lock a
 * mutex around the shared list, since entries may be visited from several threads. Tests of ignore
 * rules write the files first and then compare the complete list, so an entry too many fails as
 * well as one too few.
 */
#include "project/project_walk.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <mutex>

#include "project/git_excludes.h"
#include "support/env_override.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kelt::project {
namespace {

using kelt::test::IsolatedHome;
using kelt::test::run_capture;
using kelt::test::shell_quote;
using kelt::test::TempFolder;
using kelt::test::write_file;
namespace fs = std::filesystem;

// Relative paths of the yielded entries in walk order ("name/" for folders).
std::vector<std::string> walk(const fs::path& root, WalkOptions options = {}) {
  // Returning `nullopt` leaves an entry out of the result, here the root. Only real folders get
  // the slash, so a link to a folder would show up without one.
  return collect_in_walk_order<std::string>(root.string(), options, [](const WalkEntry& e) -> std::optional<std::string> {
    if (e.depth == 0) return std::nullopt;
    return std::string(e.relative()) + (e.kind == EntryKind::Dir ? "/" : "");
  });
}

bool contains(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The same tree read with readdir, depth first, in listing order, hidden entries left out.
void listing_order(const fs::path& root, const std::string& rel, std::vector<std::string>& out) {
  DIR* d = ::opendir((root / rel).c_str());
  ASSERT_NE(d, nullptr);
  while (const dirent* e = ::readdir(d)) {
    // The check for a dot also drops `.` and `..`, without which the recursion would not end.
    if (e->d_name[0] == '.') continue;
    const std::string child = rel.empty() ? e->d_name : rel + "/" + e->d_name;
    if (e->d_type == DT_DIR) {
      out.push_back(child + "/");
      // Recursing right after adding the folder puts its content before its next sibling, the
      // order the walk has to reproduce.
      listing_order(root, child, out);
    } else {
      out.push_back(child);
    }
  }
  ::closedir(d);
}

// `home` takes the place of the user's home folder: tests put git settings into it, and the walk
// is expected to read them from there.
class ProjectWalk : public ::testing::Test {
 protected:
  IsolatedHome home;
  TempFolder dir;
};

TEST_F(ProjectWalk, DepthFirstInListingOrderWhateverTheThreads) {
  // Makes 144 files in 42 folders, enough for several threads to have work at the same time.
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 6; ++b)
      for (int f = 0; f < 4; ++f)
        write_file(dir / ("a" + std::to_string(a)) / ("b" + std::to_string(b)) / ("f" + std::to_string(f)), "x");
  write_file(dir / "top.txt", "x");
  std::vector<std::string> expected;
  listing_order(dir.path(), "", expected);
  // The expected list is read once and reused, so each thread count must give exactly the same
  // order, not just the same entries.
  for (unsigned threads : {1u, 2u, 4u}) {
    WalkOptions options;
    options.threads = threads;
    EXPECT_EQ(walk(dir.path(), options), expected) << threads << " threads";
  }
}

TEST_F(ProjectWalk, RootComesFirstWithAnEmptyRelativePath) {
  write_file(dir / ".root/a", "x");
  std::vector<std::pair<std::string, int>> seen;
  std::mutex m;
  // The returned order counts the root too, hence 2 entries for a single file. The root is yielded
  // although its own name is hidden.
  const auto order = walk_project((dir / ".root").string(), {}, [&](const WalkEntry& e) {
    std::lock_guard lock(m);
    seen.emplace_back(std::string(e.relative()), e.depth);
  });
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"", 0}, {"a", 1}}));
  EXPECT_TRUE(walk_project((dir / "missing").string(), {}, [](const WalkEntry&) {}).empty());
}

TEST_F(ProjectWalk, DepthLimitAndSkippedNames) {
  write_file(dir / "1/2/3/deep.txt", "x");
  write_file(dir / "1/skip/inside.txt", "x");
  write_file(dir / "1/skipped.txt", "x");
  WalkOptions options;
  // At depth 2 the folder `1/2/` is still yielded but no longer entered, so neither `3/` nor
  // `deep.txt` appears.
  options.max_depth = 2;
  // Skipped names apply to files and folders alike, and a skipped folder hides all that lies in
  // it.
  options.skip_names = {"skip", "skipped.txt"};
  const auto entries = walk(dir.path(), options);
  EXPECT_EQ(entries, (std::vector<std::string>{"1/", "1/2/"}));
  // A root with a skipped name is still walked.
  EXPECT_EQ(walk(dir / "1/skip", options), (std::vector<std::string>{"inside.txt"}));
}

TEST_F(ProjectWalk, IgnoreFilesAndTheirPrecedence) {
  write_file(dir / "outer/.ignore", "*.tmp\n");                 // above the root: always applies
  write_file(dir / "outer/.gitignore", "*.md\n");               // above the repository: never applies
  const fs::path repo = dir / "outer/repo";
  write_file(repo / ".gitignore", "*.log\n/sub/gen/\n!keep.md\n");
  write_file(repo / ".ignore", "!important.log\n");             // .ignore wins over .gitignore
  write_file(repo / "sub/.gitignore", "!again.log\n");          // deeper wins over shallower
  for (const char* f : {"a.log", "important.log", "sub/again.log", "sub/gen/x.txt", "notes.md", "x.tmp", "sub/y.tmp", "keep.md", "src/ok.txt", "global.txt"})
    write_file(repo / f, "x");
  ASSERT_TRUE(run_capture(home.env() + "git init -q " + shell_quote(repo.string())));
  // Written after `git init`, so that these rules are the final content of the exclude file in the
  // folder git has just set up.
  write_file(repo / ".git/info/exclude", "src/\n");
  write_file(home.path() / ".config/git/ignore", "keep.md\nglobal.txt\n");  // below .gitignore
  std::vector<std::string> files;
  // Starting in `sub` must not lose the rules above it: `gen/` falls to the repository's
  // `.gitignore` and `y.tmp` to the outer `.ignore`, while `again.log` is kept by the file in
  // `sub` itself.
  for (const auto& e : walk(repo / "sub")) files.push_back(e);
  EXPECT_EQ(files, (std::vector<std::string>{"again.log"}));
  const auto all = walk(repo);
  std::vector<std::string> sorted_all(all);
  std::sort(sorted_all.begin(), sorted_all.end());
  // `important.log` is saved by `.ignore`, and `keep.md` by the repository's `.gitignore` over the
  // global file. `notes.md` stays because the `*.md` rule lies outside the repository. `src/`
  // falls to `info/exclude` and `global.txt` to the global file.
  EXPECT_EQ(sorted_all, (std::vector<std::string>{"important.log", "keep.md", "notes.md", "sub/", "sub/again.log"}));
}

TEST_F(ProjectWalk, GlobalExcludesFileFromGitConfig) {
  // The value is quoted and starts with `~`, so the reader has to strip the quotes and put in the
  // home folder; the `[user]` section before it must be passed over.
  write_file(home.path() / ".gitconfig", "[user]\n  name = x\n[core]\n  excludesfile = \"~/excludes\"\n");
  write_file(home.path() / "excludes", "*.bak\n");
  EXPECT_EQ(global_excludes_path(), (home.path() / "excludes").string());
  write_file(dir / "a.bak", "x");
  write_file(dir / "b.txt", "x");
  EXPECT_EQ(walk(dir.path()).size(), 2u);  // not a repository: the global file does not apply
  ASSERT_TRUE(run_capture(home.env() + "git init -q " + shell_quote(dir.str())));
  EXPECT_EQ(walk(dir.path()), (std::vector<std::string>{"b.txt"}));
}

TEST_F(ProjectWalk, LinkedWorktreeUsesTheSharedExcludeFile) {
  const fs::path main_tree = dir / "main", worktree = dir / "wt";
  write_file(main_tree / "a.txt", "x");
  const std::string git = home.env() + "git -C " + shell_quote(main_tree.string()) + " ";
  // The empty commit is there because a new worktree needs a commit to check out. The name and
  // mail are given on the command line, as the isolated home holds no git settings.
  ASSERT_TRUE(run_capture(git + "init -q && " + git + "-c user.name=t -c user.email=t@example.com commit -q --allow-empty -m start && " +
                          git + "worktree add -q " + shell_quote(worktree.string()) + " 2>&1"));
  // In a linked worktree `.git` is a file that points to the main repository. If it were a folder,
  // the test would not cover that lookup.
  ASSERT_TRUE(fs::is_regular_file(worktree / ".git"));
  // The rule is written only in the main tree, so `x.tmp` can vanish from the worktree only if the
  // walk follows that pointer.
  write_file(main_tree / ".git/info/exclude", "*.tmp\n");
  write_file(worktree / "x.tmp", "x");
  write_file(worktree / "y.txt", "x");
  EXPECT_EQ(walk(worktree), (std::vector<std::string>{"y.txt"}));
}

TEST_F(ProjectWalk, ReincludedHiddenEntriesAreYielded) {
  // Like ripgrep: an ignore file that names a hidden entry with "!" brings it back.
  write_file(dir / ".ignore", "!.github/\n");
  write_file(dir / ".github/ci.yml", "x");
  write_file(dir / ".cache/c", "x");
  // `ci.yml` needs no rule of its own, since its name is not hidden; `.cache` is named by no rule
  // and stays out.
  EXPECT_EQ(walk(dir.path()), (std::vector<std::string>{".github/", ".github/ci.yml"}));
}

TEST_F(ProjectWalk, LinksToFoldersAreYieldedNotEntered) {
  write_file(dir / "real/a.txt", "x");
  // The link points to the folder that holds it, so a walk that entered it would go round in
  // circles.
  fs::create_directory_symlink(dir / "real", dir / "real/self");
  fs::create_symlink(dir / "real/a.txt", dir / "real/b.txt");
  std::vector<std::pair<std::string, EntryKind>> seen;
  std::mutex m;
  walk_project((dir / "real").string(), {}, [&](const WalkEntry& e) {
    std::lock_guard lock(m);
    if (e.depth > 0) seen.emplace_back(std::string(e.relative()), e.kind);
  });
  // Callbacks come in no fixed order, so the list is sorted before it is compared.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, EntryKind>>{
                      {"a.txt", EntryKind::File}, {"b.txt", EntryKind::LinkToFile}, {"self", EntryKind::LinkToDir}}));
}

TEST_F(ProjectWalk, BrokenIgnoreFilesAndUnreadableFoldersAreSkipped) {
  // Opening this as an ignore file cannot give any rules; the walk must carry on as if there were
  // none.
  fs::create_directories(dir / ".ignore");  // an ignore "file" that cannot be read
  write_file(dir / "a.txt", "x");
  write_file(dir / "locked/b.txt", "x");
  fs::permissions(dir / "locked", fs::perms::none);
  const auto entries = walk(dir.path());
  EXPECT_TRUE(contains(entries, "a.txt"));
  // The folder's name comes from listing its parent, so it is yielded even when its own content
  // cannot be read.
  EXPECT_TRUE(contains(entries, "locked/"));
  // Permissions do not stop the superuser; the folder is then simply read.
  if (::geteuid() != 0) {
    EXPECT_FALSE(contains(entries, "locked/b.txt"));
  }
}

}  // namespace
}  // namespace kelt::project

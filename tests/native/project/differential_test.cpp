// The walk and the matcher against two independent readings of the same files: git's own
// `git check-ignore` and ripgrep's `rg --files`, on random trees with random ignore files.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "project/git_excludes.h"
#include "project/ignore_stack.h"
#include "project/project_walk.h"
#include "support/env_override.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kelt::project {
namespace {

using kelt::test::IsolatedHome;
using kelt::test::shell_quote;
using kelt::test::TempFolder;
using kelt::test::write_file;
namespace fs = std::filesystem;

// A repeatable source of choices: a seed gives the same tree and patterns on each run. The
// remainder is used instead of a standard distribution because the results of those may differ
// between library implementations.
class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  // The bound n must not be 0. The result lies between 0 and n - 1.
  size_t below(size_t n) { return size_t(engine_() % n); }
  bool chance(int percent) { return int(below(100)) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }

 private:
  std::mt19937 engine_;
};

const std::vector<std::string> kFolderNames = {"src", "lib",  "build", "out",  "docs", "a",     "b",   "foo",
                                               "Bar", "x1",   "deep",  "gen",  "te st", ".hid", "node_modules"};
// Many names contain pattern syntax or are easily misread: a leading "#" or "!", brackets, a
// trailing space, a leading dot, and upper-case twins of lower-case extensions.
const std::vector<std::string> kFileNames = {"main.c",  "util.rs",   "a.txt",  "b.log",    "README.md", "foo",
                                             "bar.o",   "x#y",       "!bang",  "#hash",    "Data1.csv", ".env",
                                             "tmp~",    "sp ace.txt", "keep.txt", "Z9.c",   "_u.py",     "a.b.c",
                                             "[x].txt", "q.TXT",     ".hidden.txt", "9lives", "foo "};
const std::vector<std::string> kExtensions = {"txt", "log", "c", "rs", "o", "md", "csv", "py", "TXT"};

// What was created on disk. Parents precede their children and the top comes first, so index 0 is
// the top and any later index is a real subfolder.
struct Tree {
  std::vector<std::string> folders;  // relative, "" for the top
  std::vector<std::string> files;
};

std::string join(const std::string& folder, const std::string& name) { return folder.empty() ? name : folder + "/" + name; }

// Fills one folder and recurses, recording each path as it is created.
void grow(Random& rnd, const fs::path& top, const std::string& folder, int depth, Tree& tree) {
  tree.folders.push_back(folder);
  // Shared by files and folders because "foo" is in both name lists, and a folder cannot be
  // created where a file of that name exists.
  std::set<std::string> used;
  const size_t files = 1 + rnd.below(5);
  for (size_t i = 0; i < files; ++i) {
    const std::string& name = rnd.pick(kFileNames);
    // A repeated name is skipped, so there may be fewer files than drawn, but the first always
    // succeeds and no folder is left without one.
    if (!used.insert(name).second) continue;
    write_file(top / join(folder, name), "text\n");
    tree.files.push_back(join(folder, name));
  }
  if (depth >= 5) return;
  // The first three levels draw one to four subfolders and the next two draw none to two, which
  // gives depth without letting the tree explode.
  const size_t folders = depth < 3 ? 1 + rnd.below(4) : rnd.below(3);
  for (size_t i = 0; i < folders; ++i) {
    const std::string& name = rnd.pick(kFolderNames);
    if (!used.insert(name).second) continue;
    fs::create_directories(top / join(folder, name));
    grow(rnd, top, join(folder, name), depth + 1, tree);
  }
}

// Escapes what would otherwise be read as pattern syntax in a literal name.
std::string literal(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\') out += '\\';
    // These two characters are special only at the start of a line, as a comment and as a
    // negation.
    if (i == 0 && (c == '#' || c == '!')) out += '\\';
    // An unescaped space at the end of a pattern is stripped by git, so the name would lose it.
    if (c == ' ' && i + 1 == name.size()) out += '\\';
    out += c;
  }
  return out;
}

std::string extension_of(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A leading dot does not start an extension: ".env" and "foo" both give "txt", while "a.b.c"
  // gives "c".
  return dot == std::string::npos || dot == 0 ? "txt" : name.substr(dot + 1);
}

// One pattern about something below `folder` (relative to the top); `git_only` adds forms that
// only git reads this way (POSIX classes, `**` glued to other characters).
std::string make_pattern(Random& rnd, const Tree& tree, const std::string& folder, bool git_only) {
  // Paths are made relative to the folder that will hold the ignore file, as patterns are read
  // from there. Folders carry a trailing slash to tell them from files.
  std::vector<std::string> below;
  for (const auto& f : tree.files)
    if (folder.empty() || f.starts_with(folder + "/")) below.push_back(f.substr(folder.empty() ? 0 : folder.size() + 1));
  for (const auto& d : tree.folders)
    if (!d.empty() && d != folder && (folder.empty() || d.starts_with(folder + "/")))
      below.push_back(d.substr(folder.empty() ? 0 : folder.size() + 1) + "/");
  // A folder may have nothing below it to choose from, and picking from an empty list would divide
  // by zero.
  if (below.empty()) below.push_back("none");
  std::string rel = rnd.pick(below);
  const bool is_dir = rel.ends_with('/');
  if (is_dir) rel.pop_back();
  // Splits the chosen path: "src/lib/a.txt" gives the name "a.txt", the parent "src/lib" and the
  // first component "src".
  const size_t slash = rel.rfind('/');
  const std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? "" : rel.substr(0, slash);
  const std::string first = rel.substr(0, rel.find('/'));
  std::string p;
  // The last three forms are reachable only with git_only, so the bound has to follow the number
  // of cases.
  switch (rnd.below(git_only ? 17 : 14)) {
    case 0: p = literal(name); break;
    case 1: p = "/" + literal(rel); break;
    case 2: p = literal(name) + "/"; break;
    case 3: p = "*." + rnd.pick(kExtensions); break;
    // At the top this keeps the second half of the name: "main.c" becomes "*n.c". Deeper down it
    // matches everything directly in the parent.
    case 4: p = parent.empty() ? "*" + literal(name.substr(name.size() / 2)) : literal(parent) + "/*"; break;
    case 5: p = "**/" + literal(name); break;
    case 6: p = literal(first) + "/**"; break;
    case 7: p = literal(first) + "/**/" + literal(name); break;
    // Replaces the first character with a wildcard, so "main.c" becomes "?ain.c".
    case 8: p = "?" + literal(name.substr(std::min<size_t>(1, name.size()))); break;
    case 9: p = std::string("[a-f") + (rnd.chance(50) ? "A-F" : "") + "]*"; break;
    case 10: p = "[!a-m]*." + rnd.pick(kExtensions); break;
    case 11: p = literal(rel); break;
    case 12: p = "*" + literal(name.substr(0, 1)) + "*"; break;
    case 13: p = parent.empty() ? "/*" + extension_of(name) : "/" + literal(parent) + "/**"; break;
    case 14: p = "[[:alpha:]]*"; break;
    case 15: p = "[[:digit:][:punct:]]*"; break;
    // Joins the ends of two names, so "src" and "a.txt" give "s**t".
    case 16: p = literal(first.substr(0, 1)) + "**" + literal(name.substr(name.size() - 1)); break;
  }
  // Added after the escaping, so this "!" really negates, unlike one that belongs to a name.
  if (rnd.chance(30)) p = "!" + p;
  // ripgrep drops an escaped trailing space when unescaped ones follow it; git keeps it.
  if (rnd.chance(10) && (git_only || !p.ends_with("\\ "))) p += "  ";
  return p;
}

std::string make_ignore_file(Random& rnd, const Tree& tree, const std::string& folder, bool git_only) {
  std::string text;
  const size_t lines = 1 + rnd.below(5);
  for (size_t i = 0; i < lines; ++i) {
    if (rnd.chance(5)) text += "# a comment\n";
    // Some lines end in CRLF, so the treatment of line endings is compared as well.
    text += make_pattern(rnd, tree, folder, git_only) + (rnd.chance(10) ? "\r\n" : "\n");
  }
  return text;
}

void place_ignore_files(Random& rnd, const fs::path& top, const Tree& tree, const char* name, int percent,
                        bool git_only) {
  for (const auto& folder : tree.folders)
    if (rnd.chance(percent)) write_file(top / join(folder, name), make_ignore_file(rnd, tree, folder, git_only));
}

// A command whose exit status is one of `accepted`; anything else (git or rg missing, not a
// repository) fails the test with what the command printed.
std::string expect_run(const std::string& command_line, std::initializer_list<int> accepted = {0}) {
  // A wrong status is recorded as a failure without stopping the test, and the output is returned
  // in either case.
  const auto done = kelt::test::run_command(command_line);
  if (std::find(accepted.begin(), accepted.end(), done.status) == accepted.end())
    ADD_FAILURE() << command_line << "\nexited with " << done.status << ":\n" << done.out;
  return done.out;
}

bool git_init(const IsolatedHome& home, const fs::path& dir) {
  // Standard error is merged into the output so that the failure message can show why git refused.
  const auto done = kelt::test::run_command(home.env() + "git init -q " + shell_quote(dir.string()) + " 2>&1");
  if (!done.ok()) ADD_FAILURE() << "git init " << dir << " exited with " << done.status << ":\n" << done.out;
  return done.ok();
}

std::set<std::string> ripgrep_files(const IsolatedHome& home, const fs::path& root) {
  std::set<std::string> files;
  // rg exits 1 when it lists nothing, which a tree without files may do.
  std::istringstream lines(
      expect_run("cd / && " + home.env() + "rg --no-config --files --no-messages " + shell_quote(root.string()), {0, 1}));
  // ripgrep is given an absolute root and prints absolute paths. Removing the root makes them
  // comparable with the relative paths from our walk.
  const std::string prefix = root.string() + "/";
  for (std::string line; std::getline(lines, line);)
    files.insert(line.starts_with(prefix) ? line.substr(prefix.size()) : line);
  return files;
}

std::set<std::string> walk_files(const fs::path& root, unsigned threads) {
  std::set<std::string> files;
  WalkOptions options;
  options.threads = threads;
  // With more than one thread the callback can run concurrently, and the set is not protected by
  // itself.
  std::mutex mutex;
  walk_project(root.string(), options, [&](const WalkEntry& e) {
    // Folders are left out because rg lists only files.
    if (!e.is_file()) return;
    std::lock_guard lock(mutex);
    files.insert(std::string(e.relative()));
  });
  return files;
}

// Every ignore file below `top` with its text, for failure messages.
std::string ignore_files_of(const fs::path& top) {
  std::string out;
  for (const auto& e : fs::recursive_directory_iterator(top)) {
    const std::string name = e.path().filename().string();
    // Covers the per-folder files and also the names used for the repository's own excludes and
    // the global ones.
    if (name != ".gitignore" && name != ".ignore" && name != "exclude" && name != "ignore" && name != "my-excludes") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    out += "--- " + e.path().string() + "\n" + text.str();
  }
  return out;
}

enum class Layout { NoRepository, RepositoryAtRoot, RepositoryAboveRoot, NestedRepository };

// One random scenario. The seed decides the tree and the patterns; the other fields decide which
// sources of rules exist.
struct WalkCase {
  unsigned seed;
  Layout layout;
  bool exclude_file;   // the repository's info/exclude
  int global;          // 0 none, 1 default XDG path, 2 core.excludesFile in ~/.gitconfig
};

class RipgrepAgreement : public ::testing::TestWithParam<WalkCase> {};

TEST_P(RipgrepAgreement, WalkYieldsTheFilesRipgrepLists) {
  const WalkCase c = GetParam();
  IsolatedHome home;
  TempFolder top;
  Random rnd(c.seed);
  // Above the repository: an .ignore that always applies and a .gitignore that never does.
  const fs::path outer = top.path() / "outer";
  const fs::path repo = c.layout == Layout::RepositoryAboveRoot ? outer / "repo" : outer;
  Tree tree;
  grow(rnd, repo, "", 0, tree);
  // Walking a folder inside the repository: the ignore files above it still apply.
  fs::path root = repo;
  // Index 0 is the top, so the draw starts at 1 and the walk always begins below the repository's
  // root.
  if (c.layout == Layout::RepositoryAboveRoot && tree.folders.size() > 1)
    root = repo / tree.folders[1 + rnd.below(tree.folders.size() - 1)];
  write_file(top.path() / ".ignore", "*.csv\n");
  write_file(top.path() / ".gitignore", "*.c\n");
  place_ignore_files(rnd, repo, tree, ".gitignore", 40, false);
  place_ignore_files(rnd, repo, tree, ".ignore", 20, false);
  if (c.layout != Layout::NoRepository) {
    ASSERT_TRUE(git_init(home, repo));
  }
  if (c.layout == Layout::NestedRepository && tree.folders.size() > 1) {  // never the top itself
    const std::string inner = tree.folders[1 + rnd.below(tree.folders.size() - 1)];
    ASSERT_TRUE(git_init(home, repo / inner));
    // Replaces any ignore file placed here earlier, so the inner repository is sure to have rules
    // of its own.
    write_file(repo / inner / ".gitignore", make_ignore_file(rnd, tree, inner, false));
  }
  // The file lives in the .git folder, so it can be written only after the repository was
  // initialized.
  if (c.exclude_file && c.layout != Layout::NoRepository)
    write_file(repo / ".git/info/exclude", make_ignore_file(rnd, tree, "", false));
  // Fixed lines with a negation and a folder rule. Its one random choice is drawn whether or not
  // the text is used.
  const std::string global = "*.md\n!README.md\nfoo/\n" + std::string(rnd.chance(50) ? "*.txt\n" : "tmp~\n");
  if (c.global == 1) write_file(home.path() / ".config/git/ignore", global);
  if (c.global == 2) {
    write_file(home.path() / ".gitconfig", "[user]\n\tname = x\n[core]\n\texcludesFile = ~/my-excludes\n");
    write_file(home.path() / "my-excludes", global);
  }

  const auto expected = ripgrep_files(home, root);
  ASSERT_TRUE(fs::exists(root));
  // One thread and two must both give ripgrep's list, so a rule lost when work passes between
  // threads would show up here.
  for (unsigned threads : {1u, 2u}) {
    const auto ours = walk_files(root, threads);
    std::vector<std::string> missing, extra;
    // set_difference needs sorted input, which std::set provides.
    std::set_difference(expected.begin(), expected.end(), ours.begin(), ours.end(), std::back_inserter(missing));
    std::set_difference(ours.begin(), ours.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    EXPECT_TRUE(missing.empty() && extra.empty())
        << "threads " << threads << "\nnot walked: " << ::testing::PrintToString(missing)
        << "\nnot listed by rg: " << ::testing::PrintToString(extra) << "\n" << ignore_files_of(top.path());
  }
}

std::vector<WalkCase> walk_cases() {
  std::vector<WalkCase> cases;
  const Layout layouts[] = {Layout::NoRepository, Layout::RepositoryAtRoot, Layout::RepositoryAboveRoot,
                            Layout::NestedRepository};
  // Layouts repeat every four seeds and global settings every three, so any twelve seeds in a row
  // cover all pairs. Seed 5 has the repository at the root and core.excludesFile. Exclude files go
  // with the seeds that have no global file.
  for (unsigned seed = 1; seed <= 16; ++seed)
    cases.push_back({seed, layouts[seed % 4], seed % 3 == 0, int(seed % 3)});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(RandomTrees, RipgrepAgreement, ::testing::ValuesIn(walk_cases()));

// What git says about every path of the tree: ignored or not (a path inside an ignored folder
// is ignored whatever its own patterns say).
std::set<std::string> git_ignored(const IsolatedHome& home, const fs::path& repo, const std::vector<std::string>& paths) {
  TempFolder scratch;
  std::string input;
  // Paths are separated by NUL bytes, as -z requires, so spaces and other odd characters in names
  // need no quoting.
  for (const auto& p : paths) input += p + '\0';
  write_file(scratch / "paths", input);
  // check-ignore exits 1 when no path is ignored; 128 (not a repository) and the rest fail.
  const std::string out =
      expect_run("cd " + shell_quote(repo.string()) + " && " + home.env() +
                     "git check-ignore --no-index -v -n -z --stdin < " + shell_quote((scratch / "paths").string()),
                 {0, 1});
  std::set<std::string> ignored;
  // Records of four NUL-terminated fields: source, line, pattern, path.
  std::vector<std::string> fields;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\0', at);
    fields.push_back(out.substr(at, end - at));
    // The last field may lack its terminator; moving to the end then stops the loop.
    at = end == std::string::npos ? out.size() : end + 1;
  }
  // The verdict lies in the pattern, the third field. It is empty when nothing matched and starts
  // with "!" when the last match brings the path back. ".gitignore", "3", "*.log", "b.log" marks
  // b.log as ignored. An escaped "\!bang" starts with a backslash and so is not taken for a
  // negation.
  for (size_t i = 0; i + 3 < fields.size(); i += 4)
    if (!fields[i + 2].empty() && fields[i + 2][0] != '!') ignored.insert(fields[i + 3]);
  return ignored;
}

bool our_ignored(const fs::path& repo, const std::string& rel, bool is_dir, const IgnoreFile* global) {
  // Starts with the rules that apply at the repository's top, those from its parents included.
  std::shared_ptr<const IgnoreLevel> level = IgnoreLevel::probe_with_parents(repo.string());
  std::string path = repo.string();
  size_t from = 0;
  // Decides one component at a time, from the top down. For "src/a.txt" it first asks about the
  // folder "src" and then about the file, with the rules found in "src" added.
  while (true) {
    const size_t slash = rel.find('/', from);
    const std::string name = rel.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    const std::string folder = path;
    path += "/" + name;
    const bool last = slash == std::string::npos;
    // The number passed is the offset at which the last name starts within the path. Every
    // component but the last is a folder. An ignored folder settles the answer at once, since
    // rules further down cannot bring its contents back.
    if (decide(level.get(), global, path, path.size() - name.size(), last ? is_dir : true) == IgnoreVerdict::Ignore)
      return true;
    if (last) return false;
    // Reached only when the folder is not ignored. The new level keeps the earlier one as its
    // parent, so outer rules still apply.
    level = IgnoreLevel::probe(level, path);
    from = slash + 1;
  }
}

class GitAgreement : public ::testing::TestWithParam<unsigned> {};

TEST_P(GitAgreement, MatcherAgreesWithGitCheckIgnore) {
  const unsigned seed = GetParam();
  IsolatedHome home;
  TempFolder top;
  Random rnd(seed);
  const fs::path repo = top.path() / "repo";
  Tree tree;
  grow(rnd, repo, "", 0, tree);
  ASSERT_TRUE(git_init(home, repo));
  place_ignore_files(rnd, repo, tree, ".gitignore", 50, true);
  // Odd seeds add the repository's exclude file and multiples of three a global one. Seed 105
  // therefore has both and seed 104 neither.
  if (seed % 2) write_file(repo / ".git/info/exclude", make_ignore_file(rnd, tree, "", true));
  if (seed % 3 == 0) write_file(home.path() / ".config/git/ignore", make_ignore_file(rnd, tree, "", true));
  std::optional<IgnoreFile> global;
  // Looked up only after the files above were written. Without a global file the optional stays
  // empty and the matcher gets a null pointer.
  if (auto p = global_excludes_path()) global = IgnoreFile::load(*p);

  // Folders are compared as well as files, because patterns with a trailing slash match only
  // folders. The top itself is left out, as it has no name to match.
  std::vector<std::string> paths;
  for (const auto& f : tree.files) paths.push_back(f);
  for (const auto& d : tree.folders)
    if (!d.empty()) paths.push_back(d);
  const auto expected = git_ignored(home, repo, paths);
  size_t agreed = 0;
  for (const auto& p : paths) {
    const bool is_dir = fs::is_directory(repo / p);
    const bool ours = our_ignored(repo, p, is_dir, global ? &*global : nullptr);
    EXPECT_EQ(ours, expected.contains(p)) << "path " << p;
    agreed += ours == expected.contains(p);
  }
  EXPECT_EQ(agreed, paths.size());
}

// The end is excluded, so the seeds are 101 to 120, none of them shared with the walk cases.
INSTANTIATE_TEST_SUITE_P(RandomTrees, GitAgreement, ::testing::Range(101u, 121u));

}  // namespace
}  // namespace kelt::project

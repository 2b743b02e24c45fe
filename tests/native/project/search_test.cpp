/*
 * Runs search_in_project over small trees of real files and checks which relative paths come back,
 * in what form and in what order. Apart from the error cases, the tests write a tree into a
 * temporary folder and query it through files_for, which unwraps the result down to its list of
 * files. Where walk order is not the point, the list is sorted before it is compared. The fixture
 * also isolates HOME, because ignore rules in the user's git configuration could change what is
 * found.
 */
#include "project/search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/env_override.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kelt {
namespace {

using kelt::test::IsolatedHome;
using kelt::test::run_capture;
using kelt::test::shell_quote;
using kelt::test::TempFolder;
using kelt::test::write_file;
namespace fs = std::filesystem;

class SearchInProject : public ::testing::Test {
 protected:
  // Expects success and an object with exactly one key, "files". On an error it records a failure
  // and returns null Json, so the caller's comparison fails too instead of reading a missing
  // value.
  Json files_for(const std::string& query, const fs::path& root) {
    auto result = search_in_project(root.string(), query);
    EXPECT_TRUE(result.has_value());
    if (!result) return Json();
    EXPECT_EQ(result->size(), 1u);
    return (*result)["files"];
  }
  // Takes its own copy, so the caller's list keeps its order. Expected lists must be written in
  // byte order to match.
  Json sorted(Json list) {
    std::sort(list.begin(), list.end());
    return list;
  }
  IsolatedHome home;
  TempFolder dir;
};

TEST_F(SearchInProject, EmptyPathOrQueryIsAnError) {
  EXPECT_EQ(search_in_project("", "x").error(), "Ruta o query vacíos");
  EXPECT_EQ(search_in_project(dir.str(), "").error(), "Ruta o query vacíos");
}

// A root that does not exist is a successful search with no files; only an empty path or query is
// an error.
TEST_F(SearchInProject, MissingFolderFindsNothing) {
  EXPECT_EQ(files_for("x", dir / "missing"), Json::array());
}

TEST_F(SearchInProject, QueriesMatchExactBytes) {
  write_file(dir / "regex.txt", "a.b*c[d]\n");
  write_file(dir / "dots.txt", "axb*c[d]\n");
  write_file(dir / "upper.txt", "HELLO World\n");
  write_file(dir / "lines.txt", "first line\nsecond line\n");
  write_file(dir / "nospace.txt", "-\n");
  write_file(dir / "repeat.txt", "hello hello hello\n");
  struct Case {
    const char* query;
    Json expected;
  };
  // Queries are plain text. Read as a regular expression, "a.b*c[d]" would not even match its own
  // text, since nothing in the pattern matches the literal star. The shorter "b*c[d]" occurs in
  // both files. Queries may also span lines, and "second line\n!" reaches one byte past the end of
  // lines.txt, so it must not match.
  const Case cases[] = {
      {"a.b*c[d]", {"regex.txt"}},
      {"b*c[d]", {"dots.txt", "regex.txt"}},
      {"hello world", Json::array()},
      {"HELLO World", {"upper.txt"}},
      {"line\nsecond", {"lines.txt"}},
      {"line\n\nsecond", Json::array()},
      {" ", {"lines.txt", "repeat.txt", "upper.txt"}},
      {"hello", {"repeat.txt"}},
      {"\n", {"dots.txt", "lines.txt", "nospace.txt", "regex.txt", "repeat.txt", "upper.txt"}},
      {"line\n", {"lines.txt"}},
      {"second line\n!", Json::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(sorted(files_for(c.query, dir.path())), c.expected);
  }
}

TEST_F(SearchInProject, OnlyValidUtf8FilesCount) {
  write_file(dir / "latin1.txt", "caf\xe9 needle\n");
  // The explicit length of 16 keeps the two NUL bytes and the "needle" after them; without it the
  // string would end at the first NUL.
  write_file(dir / "image.png", std::string("\x89PNG\r\n\x1a\n\0\0needle", 16));
  write_file(dir / "utf8.txt", "café needle ✓\n");
  // The match sits at offset 100000 and the only invalid byte is the very last one, at 200006. A
  // search that stopped validating at its first match would wrongly list this file.
  write_file(dir / "late.txt", std::string(100000, 'a') + "needle" + std::string(100000, 'b') + "\xff");
  EXPECT_EQ(files_for("needle", dir.path()), Json::array({"utf8.txt"}));
  EXPECT_EQ(files_for("caf\xc3\xa9", dir.path()), Json::array({"utf8.txt"}));
}

// The two bytes e9 and e0 are not valid UTF-8 where they stand, and each becomes one U+FFFD, so
// the name can still be carried as JSON text.
TEST_F(SearchInProject, NamesThatAreNotUtf8GetReplacementCharacters) {
  write_file(dir / "d\xe9j\xe0.txt", "needle");
  EXPECT_EQ(files_for("needle", dir.path()), Json::array({"d\uFFFDj\uFFFD.txt"}));
}

TEST_F(SearchInProject, LargeFilesAreReadWhole) {
  // The marker starts after 3 MiB (3145728 bytes) of filler, so a search that read just a leading
  // part of the file would miss it.
  write_file(dir / "big.txt", std::string(3 << 20, 'x') + "tail-marker");
  EXPECT_EQ(files_for("tail-marker", dir.path()), Json::array({"big.txt"}));
}

TEST_F(SearchInProject, PipesInThePlaceOfFilesNeverBlockTheWalk) {
  // Written before the pipes because it also creates src, where two of them are placed.
  write_file(dir / "src/a.txt", "needle\n");
  // Ignore files, a ".git" file, the user's git configuration and a file itself, all pipes.
  for (const fs::path& pipe : {dir / ".gitignore", dir / ".ignore", dir / ".git", dir / "src/.ignore",
                               dir / "src/b.txt", home.path() / ".gitconfig"})
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0) << pipe;
  ::alarm(20);  // a regression waits for a writer forever: end the test instead
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
  // The alarm is cancelled afterwards so that it cannot end a later test.
  EXPECT_EQ(files_for("needle", dir.path()), Json::array({"src/a.txt"}));
  ::alarm(0);
}

TEST_F(SearchInProject, HiddenAndIgnoredFoldersAreLeftOut) {
  write_file(dir / ".hidden/a.txt", "needle\n");
  write_file(dir / ".dotfile", "needle\n");
  write_file(dir / "vendor/a.txt", "needle\n");
  write_file(dir / "node_modules/pkg/a.txt", "needle\n");
  write_file(dir / "build/a.txt", "needle\n");
  // The same tree is searched twice. Before git init this file has no effect, so vendor and
  // node_modules are found; afterwards both drop out. The .ignore file in src hides a.log both
  // times, and build stays because no ignore file names it.
  write_file(dir / ".gitignore", "vendor/\nnode_modules\n");
  write_file(dir / "src/.ignore", "*.log\n");
  write_file(dir / "src/a.log", "needle\n");
  write_file(dir / "src/a.txt", "needle\n");
  // Outside a repository only .ignore files apply; the indexer's skip list does not.
  EXPECT_EQ(sorted(files_for("needle", dir.path())),
            Json::array({"build/a.txt", "node_modules/pkg/a.txt", "src/a.txt", "vendor/a.txt"}));
  ASSERT_TRUE(run_capture("git init -q " + shell_quote(dir.str())));
  EXPECT_EQ(sorted(files_for("needle", dir.path())), Json::array({"build/a.txt", "src/a.txt"}));
}

TEST_F(SearchInProject, ResultsKeepWalkOrder) {
  // Enough files for both threads to take part; the answer must still be the walk's order.
  for (int d = 0; d < 20; ++d)
    for (int f = 0; f < 20; ++f)
      write_file(dir / ("d" + std::to_string(d)) / ("f" + std::to_string(f) + ".txt"), f % 3 ? "needle" : "other");
  const Json first = files_for("needle", dir.path());
  // Of the indexes 0 to 19, seven are multiples of 3 and hold "other", which leaves 13 matches in
  // each of the 20 folders, 260 in all.
  EXPECT_EQ(first.size(), 20u * 13u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(files_for("needle", dir.path()), first);
  // Depth first: the files of one folder are contiguous.
  std::string previous_folder;
  // Folders seen so far. A name is inserted when its run of files begins, so a failed insert means
  // that the folder's files were split by another folder's.
  std::set<std::string> finished;
  for (const auto& f : first) {
    const std::string s = f, folder = s.substr(0, s.find('/'));
    if (folder != previous_folder) {
      EXPECT_TRUE(finished.insert(folder).second) << folder << " came back";
      previous_folder = folder;
    }
  }
}

TEST_F(SearchInProject, LinksToFilesAreReadLinksToFoldersAreNot) {
  write_file(dir / "outside/target.txt", "needle\n");
  write_file(dir / "proj/plain.txt", "nothing\n");
  // A match behind a link is listed under the link's own path, not the target's. Following
  // folder-link would add "folder-link/target.txt", and the broken link must not turn the search
  // into an error.
  fs::create_symlink(dir / "outside/target.txt", dir / "proj/link.txt");
  fs::create_directory_symlink(dir / "outside", dir / "proj/folder-link");
  fs::create_symlink(dir / "nowhere", dir / "proj/broken");
  EXPECT_EQ(files_for("needle", dir / "proj"), Json::array({"link.txt"}));
}

TEST_F(SearchInProject, RootMayBeHiddenOrAFile) {
  // Hidden names are skipped inside the walk, but the rule does not apply to the root the caller
  // chose.
  write_file(dir / ".config-proj/a.txt", "needle\n");
  EXPECT_EQ(files_for("needle", dir / ".config-proj"), Json::array({"a.txt"}));
  // A file as the root: it is its own only entry, and its relative path is empty.
  EXPECT_EQ(files_for("needle", dir / ".config-proj/a.txt"), Json::array({""}));
}

}  // namespace
}  // namespace kelt

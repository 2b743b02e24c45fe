/*
 * Builds small source trees in a temporary folder, runs `index_project` on them and checks the
 * JSON summary: the file count, the count per language, the relative file names and the symbols
 * found at the start of lines. The order of entries in a folder is up to the file system, so tests
 * with several files look for single values or take the order from the `files` list of the same
 * summary. Exact comparisons pin the limits on depth, lines per file, name length and number of
 * symbols.
 */
#include "project/indexer.h"

#include <gtest/gtest.h>

#include <string>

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

// Uses `EXPECT_TRUE` because `ASSERT_TRUE` returns without a value and so cannot stand in a
// function that returns `Json`. On failure the caller gets an empty `Json` instead of reading a
// result that is not there.
Json index_of(const fs::path& root) {
  auto result = index_project(root.string());
  EXPECT_TRUE(result.has_value());
  return result.value_or(Json());
}

// Membership only, for lists whose order or full content the test does not mean to pin.
bool has(const Json& list, const std::string& value) {
  for (const auto& v : list)
    if (v == value) return true;
  return false;
}

// GoogleTest creates a new fixture object for each test, so files written by one test are not seen
// by the next.
class IndexProject : public ::testing::Test {
 protected:
  IsolatedHome home;
  TempFolder dir;
};

TEST_F(IndexProject, SummaryHasItsKeysInOrder) {
  write_file(dir / "src/main.rs", "pub fn main() {}\n");
  write_file(dir / "lib.ts", "export default class Thing {}\nconst answer = 42;\n");
  const Json summary = index_of(dir.path());
  // Collecting the keys into a vector makes their order part of the check; looking them up by name
  // would not notice a change in it.
  std::vector<std::string> keys;
  for (const auto& [k, v] : summary.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"total_files", "languages", "files", "symbols"}));
  EXPECT_EQ(summary["total_files"], 2);
  EXPECT_TRUE(has(summary["languages"], "rs: 1 archivos"));
  EXPECT_TRUE(has(summary["languages"], "ts: 1 archivos"));
  EXPECT_TRUE(has(summary["files"], "src/main.rs"));
  EXPECT_TRUE(has(summary["symbols"], "pub fn `main` (src/main.rs:1)"));
  // The name is the word right after the prefix `export default `, so this gives `class` and not
  // `Thing`.
  EXPECT_TRUE(has(summary["symbols"], "export `class` (lib.ts:1)"));
  EXPECT_TRUE(has(summary["symbols"], "const `answer` (lib.ts:2)"));
}

TEST_F(IndexProject, LinePrefixesDecideTheSymbols) {
  struct Case {
    const char* line;
    const char* expected;  // "" = no symbol
  };
  // A prefix must come first after the indentation, in the same case and with exactly one space
  // before the name. So `async function`, `Function` and a doubled space give nothing. The name
  // ends at the first character that cannot belong to it: `a2_b3=1` gives `a2_b3`, and `$dollar`
  // gives no name at all. `x` is dropped for being one byte long.
  const Case cases[] = {
      {"export default function App() {", "export `function` (f.js:3)"},
      {"function run(a) {", "fn `run` (f.js:3)"},
      {"    def parse(self):", "def `parse` (f.js:3)"},
      {"\tclass Parser:", "class `Parser` (f.js:3)"},
      {"interface Props {", "interface `Props` (f.js:3)"},
      {"type Id = string;", "type `Id` (f.js:3)"},
      {"fn go() {}", "fn `go` (f.js:3)"},
      {"pub fn go() {}", "pub fn `go` (f.js:3)"},
      {"const función_ñ = 1;", "const `función_ñ` (f.js:3)"},
      {"const a2_b3=1", "const `a2_b3` (f.js:3)"},
      {"fn x() {}", ""},
      {"async function load() {}", ""},
      {"export const value = 1;", ""},
      {"Function Upper() {}", ""},
      {"function  spaced() {}", ""},
      {"class", ""},
      {"const $dollar = 1;", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A new root for each row keeps the summary down to one file, so the whole symbol list can be
    // compared.
    TempFolder root;
    write_file(root / "f.js", std::string("// one\n\n") + c.line + "\r\n");
    const Json summary = index_of(root.path());
    if (*c.expected) EXPECT_EQ(summary["symbols"], Json::array({c.expected}));
    else EXPECT_EQ(summary["symbols"], Json::array());
  }
}

TEST_F(IndexProject, NamesOfTwoToFiftyNineBytesCount) {
  // The name of 59 bytes is kept and the one of 60 is dropped whole; cutting it short would have
  // added a second symbol.
  write_file(dir / "n.py", "def " + std::string(59, 'a') + "():\ndef " + std::string(60, 'b') + "():\n");
  EXPECT_EQ(index_of(dir.path())["symbols"], Json::array({"def `" + std::string(59, 'a') + "` (n.py:1)"}));
}

TEST_F(IndexProject, OnlyTheFirst500LinesAreRead) {
  std::string text;
  for (int i = 1; i < 500; ++i) text += "\n";
  text += "def line500():\ndef line501():\n";
  write_file(dir / "long.py", text);
  EXPECT_EQ(index_of(dir.path())["symbols"], Json::array({"def `line500` (long.py:500)"}));
}

TEST_F(IndexProject, KeepsTheFirst150SymbolsInWalkOrder) {
  // Two files of 100 declarations: all of the first walked file, then 50 of the second.
  for (const char* name : {"a.py", "b.py"}) {
    std::string text;
    for (int i = 1; i <= 100; ++i) text += "def f" + std::to_string(i) + "():\n";
    write_file(dir / name, text);
  }
  const Json summary = index_of(dir.path());
  ASSERT_EQ(summary["symbols"].size(), 150u);
  // Either file may be walked first, so the names come from the summary. Index 149 is the 50th
  // symbol of the second file, after 100 from the first.
  const std::string first = summary["files"][0], second = summary["files"][1];
  EXPECT_EQ(summary["symbols"][0], "def `f1` (" + first + ":1)");
  EXPECT_EQ(summary["symbols"][99], "def `f100` (" + first + ":100)");
  EXPECT_EQ(summary["symbols"][149], "def `f50` (" + second + ":50)");
}

TEST_F(IndexProject, SymbolsFollowTheFileOrderAcrossManyFiles) {
  // Makes 120 files, of which `f0`, `f4` and `f8` in each folder declare nothing. The other 90
  // hold two types each, 180 in all, so the limit of 150 cuts in here too.
  for (int d = 0; d < 10; ++d)
    for (int f = 0; f < 12; ++f)
      write_file(dir / ("d" + std::to_string(d)) / ("f" + std::to_string(f) + ".go"),
                 f % 4 == 0 ? "package x\n" : "type Aa struct{}\n\ntype Bb struct{}\n");
  const Json summary = index_of(dir.path());
  // Rebuilds the expected list from the reported file order, so the test holds for any listing
  // order but fails if symbols from different files get mixed or swapped.
  Json expected = Json::array();
  for (const std::string file : summary["files"]) {
    // The `f` in the suffix matters: `f10.go` does hold declarations and must not be taken for
    // `f0.go`.
    if (file.ends_with("f0.go") || file.ends_with("f4.go") || file.ends_with("f8.go")) continue;
    for (const auto& [name, line] : {std::pair{"Aa", 1}, std::pair{"Bb", 3}})
      if (expected.size() < 150) expected.push_back(std::string("type `") + name + "` (" + file + ":" + std::to_string(line) + ")");
  }
  EXPECT_EQ(summary["symbols"], expected);
}

TEST_F(IndexProject, CountsCodeExtensionsInAnyCase) {
  // Only `a.TS`, `b.ts` and `c.Cpp` count. The extension is what follows the last dot, compared in
  // lower case, so `i.tar.gz` is a `gz` file, and `Makefile` and `h.` have none.
  for (const char* name : {"a.TS", "b.ts", "c.Cpp", "d.h", "e.vue", "f.json", "g.md", "Makefile", "h.", "i.tar.gz"})
    write_file(dir / name, "x\n");
  const Json summary = index_of(dir.path());
  EXPECT_EQ(summary["total_files"], 3);
  EXPECT_TRUE(has(summary["languages"], "ts: 2 archivos"));
  EXPECT_TRUE(has(summary["languages"], "cpp: 1 archivos"));
  EXPECT_EQ(summary["languages"].size(), 2u);
}

TEST_F(IndexProject, FilesThatAreNotTextStayCountedWithoutSymbols) {
  // A lone `\xe9` is not valid UTF-8. One such byte costs the file all its symbols, even the valid
  // `ok` on the next line.
  write_file(dir / "latin1.py", "def caf\xe9():\ndef ok():\n");
  const Json summary = index_of(dir.path());
  EXPECT_EQ(summary["files"], Json::array({"latin1.py"}));
  EXPECT_EQ(summary["symbols"], Json::array());
}

TEST_F(IndexProject, IgnoredFoldersDependOnTheRepository) {
  write_file(dir / ".gitignore", "generated/\n");
  write_file(dir / "generated/out.js", "x\n");
  write_file(dir / "node_modules/pkg/index.js", "x\n");
  write_file(dir / "src/build/x.js", "x\n");
  write_file(dir / "app.js", "x\n");
  // Without a repository `.gitignore` has no effect, so `generated` is listed, while
  // `node_modules` and `build` are left out anyway, the latter also below `src`.
  const Json outside = index_of(dir.path());
  EXPECT_TRUE(has(outside["files"], "generated/out.js"));
  EXPECT_FALSE(has(outside["files"], "node_modules/pkg/index.js"));
  EXPECT_FALSE(has(outside["files"], "src/build/x.js"));
  // The same tree is indexed again once it is a repository, so the change in the result comes from
  // `.gitignore` alone.
  ASSERT_TRUE(run_capture("git init -q " + shell_quote(dir.str())));
  const Json inside = index_of(dir.path());
  EXPECT_EQ(inside["files"], Json::array({"app.js"}));
}

TEST_F(IndexProject, StopsEightLevelsBelowTheRoot) {
  write_file(dir / "1/2/3/4/5/6/7/eight.go", "func\ntype Eight struct{}\n");
  write_file(dir / "1/2/3/4/5/6/7/8/nine.go", "type Nine struct{}\n");
  const Json summary = index_of(dir.path());
  EXPECT_EQ(summary["files"], Json::array({"1/2/3/4/5/6/7/eight.go"}));
  EXPECT_EQ(summary["symbols"], Json::array({"type `Eight` (1/2/3/4/5/6/7/eight.go:2)"}));
}

TEST_F(IndexProject, HiddenRootIsIndexedButHiddenEntriesBelowItAreNot) {
  write_file(dir / ".project/main.c", "x\n");
  write_file(dir / ".project/.cache/gen.c", "x\n");
  write_file(dir / ".project/.hidden.c", "x\n");
  EXPECT_EQ(index_of(dir / ".project")["files"], Json::array({"main.c"}));
}

TEST_F(IndexProject, RelativePathsDropTheRootAsPassed) {
  write_file(dir / "proj/src/a.rb", "class Alpha\n");
  // The root ends in a slash here; the relative names must neither keep a leading slash nor lose
  // their first letter.
  const auto with_slash = index_project(dir.str() + "/proj/");
  ASSERT_TRUE(with_slash);
  EXPECT_EQ((*with_slash)["files"], Json::array({"src/a.rb"}));
  EXPECT_EQ((*with_slash)["symbols"], Json::array({"class `Alpha` (src/a.rb:1)"}));
}

TEST_F(IndexProject, LinksToFilesCountLinksToFoldersAreNotEntered) {
  write_file(dir / "real/x.kt", "fun\nclass Kx\n");
  write_file(dir / "proj/a.kt", "x\n");
  fs::create_symlink(dir / "real/x.kt", dir / "proj/link.kt");
  fs::create_directory_symlink(dir / "real", dir / "proj/linked");
  // This link leads back to the root itself, so entering it would list the same files again at
  // every level. The total of 2 is `a.kt` and `link.kt`.
  fs::create_directory_symlink(dir / "proj", dir / "proj/loop");
  const Json summary = index_of(dir / "proj");
  EXPECT_EQ(summary["total_files"], 2);
  EXPECT_TRUE(has(summary["files"], "link.kt"));
  // The text is read through the link, but the symbol carries the name of the link and not that of
  // its target.
  EXPECT_TRUE(has(summary["symbols"], "class `Kx` (link.kt:2)"));
}

TEST_F(IndexProject, NamesThatAreNotUtf8GetReplacementCharacters) {
  // Neither byte is valid UTF-8 on its own. The symbol shows that the file is still opened by its
  // raw name, and that the replacement affects only the reported text.
  write_file(dir / "caf\xe9/m\xf1.py", "def run_it():\n");
  const Json summary = index_of(dir.path());
  EXPECT_EQ(summary["files"], Json::array({"caf\uFFFD/m\uFFFD.py"}));
  EXPECT_EQ(summary["symbols"], Json::array({"def `run_it` (caf\uFFFD/m\uFFFD.py:1)"}));
}

TEST_F(IndexProject, MissingOrEmptyPathGivesAnEmptySummary) {
  for (const std::string& path : {std::string(), (dir / "missing").string(), (dir / "file.c").string() + "/x"}) {
    const auto result = index_project(path);
    ASSERT_TRUE(result);
    // A missing root is a result and not an error. Comparing the dumped text also pins the key
    // order and that empty lists are written as `[]`, not `null`.
    EXPECT_EQ(result->dump(), R"({"total_files":0,"languages":[],"files":[],"symbols":[]})");
  }
}

}  // namespace
}  // namespace kelt

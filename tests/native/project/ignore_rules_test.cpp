/*
 * Feeds small ignore files to `IgnoreFile::parse` and compares the verdict for one path with a
 * table, then checks the flags the parser stores for each line, and last calls `wildmatch`
 * directly. Nothing touches the disk: the patterns, the path and whether the path is a folder are
 * all passed in. A verdict has three outcomes, so a path that no pattern matches (`None`) stays
 * distinct from one that a `!` line brings back (`Include`).
 */
#include "project/ignore_rules.h"

#include <gtest/gtest.h>

#include "project/wildmatch.h"

namespace kelt::project {
namespace {

constexpr auto None = IgnoreVerdict::None;
constexpr auto Ignore = IgnoreVerdict::Ignore;
constexpr auto Include = IgnoreVerdict::Include;

// The path has no leading slash, and `is_dir` has to be stated because no such entry exists on
// disk: `foo/` ignores `foo` only when it is true.
struct Case {
  const char* file;  // ignore file contents
  const char* path;  // relative to the file's folder
  bool is_dir;
  IgnoreVerdict expected;
};

// The last matching line wins: with `*.c`, `!a.c`, `*.c` the third line ignores `a.c` again, while
// `x`, `!x` ends in `Include`. A verdict judges the given path alone and not its parents, so `foo`
// says `None` for `foo/bar`.
TEST(IgnoreFile, PatternsMeanWhatTheyMeanToGit) {
  const Case cases[] = {
      // a name without a slash matches at any depth
      {"foo", "foo", false, Ignore},
      {"foo", "a/b/foo", false, Ignore},
      {"foo", "foobar", false, None},
      {"foo", "foo/bar", false, None},
      // a slash at the start or in the middle anchors to the file's folder
      {"/foo", "foo", false, Ignore},
      {"/foo", "a/foo", false, None},
      {"a/b", "a/b", false, Ignore},
      {"a/b", "x/a/b", false, None},
      {"doc/*.txt", "doc/a.txt", false, Ignore},
      {"doc/*.txt", "doc/x/a.txt", false, None},
      {"*/x", "a/x", false, Ignore},
      {"*/x", "a/b/x", false, None},
      // a trailing slash: folders only
      {"foo/", "foo", true, Ignore},
      {"foo/", "foo", false, None},
      {"foo/", "a/foo", true, Ignore},
      {"a/b/", "a/b", true, Ignore},
      {"a/b/", "a/b", false, None},
      // * and ?
      {"*.log", "x/y.log", false, Ignore},
      {"*.log", "y.logs", false, None},
      {"a/*.c", "a/b.c", false, Ignore},
      {"a/*.c", "a/b/c.c", false, None},
      {"?.txt", "a.txt", false, Ignore},
      {"?.txt", "ab.txt", false, None},
      {"a?b", "a/b", false, None},
      // **
      {"**/foo", "foo", false, Ignore},
      {"**/foo", "a/b/foo", false, Ignore},
      {"**/a/b", "x/y/a/b", false, Ignore},
      {"a/**", "a/b", false, Ignore},
      {"a/**", "a/b/c", false, Ignore},
      {"a/**", "a", true, None},
      {"a/**/b", "a/b", false, Ignore},
      {"a/**/b", "a/x/y/b", false, Ignore},
      {"a/**/b", "a/xb", false, None},
      {"a**b", "axyb", false, Ignore},
      {"x/a**b", "x/ay/zb", false, None},
      // classes
      {"[abc].txt", "b.txt", false, Ignore},
      {"[abc].txt", "d.txt", false, None},
      {"[a-c]x", "bx", false, Ignore},
      {"[a-c]x", "dx", false, None},
      {"[!a-c]x", "dx", false, Ignore},
      {"[!a-c]x", "ax", false, None},
      {"[^a]x", "bx", false, Ignore},
      {"[^a]x", "ax", false, None},
      {"[]a]x", "]x", false, Ignore},
      {"[a-]x", "-x", false, Ignore},
      {"[[:digit:]]*", "1a", false, Ignore},
      {"[[:digit:]]*", "a1", false, None},
      {"[[:alpha:]].c", "Z.c", false, Ignore},
      {"[[:alpha:]].c", "_.c", false, None},
      {"[[:upper:]]", "q", false, None},
      {"[[:space:][:punct:]]", "!", false, Ignore},
      {"[[:nonsense:]]", "n", false, None},
      {"x/[a-z]", "x/a/b", false, None},
      // escapes, comments, negation
      {"#x", "#x", false, None},
      {"\\#x", "#x", false, Ignore},
      {"\\!x", "!x", false, Ignore},
      {"\\*", "*", false, Ignore},
      {"\\*", "a", false, None},
      {"a\\", "a", false, None},
      {"x\n!x", "x", false, Include},
      {"*\n!keep", "keep", false, Include},
      {"*\n!keep", "other", false, Ignore},
      {"*.c\n!a.c\n*.c", "a.c", false, Ignore},
      {"!a.c\n*.c", "a.c", false, Ignore},
      // trailing spaces go unless escaped; CR LF endings
      {"foo  ", "foo", false, Ignore},
      {"foo\\ ", "foo ", false, Ignore},
      {"foo\\ ", "foo", false, None},
      {"foo\r\nbar\r\n", "bar", false, Ignore},
      {"\xEF\xBB\xBF" "bom", "bom", false, Ignore},
      {"\n\n   \n", "x", false, None},
  };
  for (const auto& c : cases) {
    // The loop goes on after a failed row, so the trace is what tells which pattern and path
    // failed.
    SCOPED_TRACE(std::string("patterns [") + c.file + "] path " + c.path);
    EXPECT_EQ(IgnoreFile::parse(c.file).verdict(c.path, c.is_dir), c.expected);
  }
}

TEST(IgnoreFile, ParsesFlagsOfEachLine) {
  // Five lines give three patterns, as the comment and the blank line are dropped; index 0 is
  // therefore the third line of the text.
  const auto file = IgnoreFile::parse("# comment\n\n!/build/\n*.o\nsrc/gen\n");
  ASSERT_EQ(file.patterns().size(), 3u);
  const auto& build = file.patterns()[0];
  // The `!` and the trailing slash become flags and leave the glob, but the leading slash stays in
  // it and rules out basename matching.
  EXPECT_EQ(build.glob, "/build");
  EXPECT_TRUE(build.negated);
  EXPECT_TRUE(build.dir_only);
  EXPECT_FALSE(build.basename_only);
  EXPECT_TRUE(file.patterns()[1].basename_only);
  EXPECT_TRUE(file.patterns()[1].ends_with);
  // The slash in the middle of `src/gen` anchors it, so comparing only the last path component
  // would be wrong.
  EXPECT_FALSE(file.patterns()[2].basename_only);
}

TEST(Wildmatch, PathnameModeKeepsStarsInsideOneFolder) {
  EXPECT_TRUE(wildmatch("a/*", "a/b", true));
  EXPECT_FALSE(wildmatch("a/*", "a/b/c", true));
  EXPECT_TRUE(wildmatch("a/*", "a/b/c", false));
  EXPECT_TRUE(wildmatch("**", "a/b/c", true));
  EXPECT_TRUE(wildmatch("a/**/", "a/b/", true));
  // A bracket that is never closed matches nothing, not even a character listed in it.
  EXPECT_FALSE(wildmatch("[a", "a", true));
  // The star may take only `zz` here, because the class still needs the final `F`.
  EXPECT_TRUE(wildmatch("*[[:xdigit:]]", "zzF", true));
}

}  // namespace
}  // namespace kelt::project

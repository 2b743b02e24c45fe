/*
 * Builds small temporary folders, lists them with get_directory_tree and checks the JSON nodes
 * that come back: their order, their paths, what is left out and how deep the listing goes. The
 * helpers tree and names turn a result into plain lists for comparison. A last test calls
 * read_dir_recursive directly to check its handling of levels and of a list that already has
 * entries.
 */
#include "files/directory_tree.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <vector>

#include "temp_folder.h"

namespace {

using kelt::Json;

std::vector<std::string> names(const Json& nodes) {
  std::vector<std::string> out;
  for (const Json& node : nodes) out.push_back(node["name"]);
  return out;
}

// Levels listed along the first child chain.
int levels_along_first_child(const Json& nodes) {
  // Follows element 0 from list to list and stops at the first empty one, so an empty root counts
  // as 0 and a folder with one empty child as 1. Branches beside the first child are not seen, so
  // the tests that use it build a single chain.
  int levels = 0;
  for (const Json* level = &nodes; !level->empty(); level = &(*level)[0]["children"]) ++levels;
  return levels;
}

// A failed listing is recorded here and comes back as null JSON, so tests that expect an error
// call get_directory_tree themselves.
Json tree(const std::string& path, std::optional<int32_t> depth = std::nullopt) {
  auto result = kelt::get_directory_tree(path, depth);
  if (!result) ADD_FAILURE() << result.error();
  return result ? *result : Json();
}

TEST(DirectoryTree, FoldersFirstHiddenAndSkippedLeftOut) {
  TempFolder t;
  for (const char* f : {"src", "Zeta", "node_modules"}) t.folder(f);
  for (const char* f : {"README.md", "a.txt", ".env"}) t.write(f, "x");
  const Json nodes = tree(t.root());
  // Folders come before files, and within each group capitals sort first: "Zeta" precedes "src"
  // because Z is a smaller byte than s.
  EXPECT_EQ(names(nodes), (std::vector<std::string>{"Zeta", "src", "README.md", "a.txt"}));
  for (const Json& node : nodes) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : node.items()) keys.push_back(key);
    // The keys are compared in the order they are iterated, so the order of the fields in a node
    // is part of the check.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "is_dir", "children"}));
    EXPECT_EQ(node["path"], t / node["name"].get<std::string>());
    EXPECT_EQ(node["is_dir"], node["name"] == "Zeta" || node["name"] == "src");
    EXPECT_TRUE(node["children"].is_array());
  }
}

TEST(DirectoryTree, NamesCompareAsRawBytes) {
  TempFolder t;
  for (const char* f : {"a9", "a10", "a", "B", "\xc3\xa9", "_"}) t.write(f, "");
  // Digits are compared as characters, so "a10" precedes "a9" because 1 is less than 9. "_" lies
  // between the capitals and the small letters, and the UTF-8 bytes of é come after all of ASCII.
  EXPECT_EQ(names(tree(t.root())), (std::vector<std::string>{"B", "_", "a", "a10", "a9", "\xc3\xa9"}));
}

struct DepthCase {
  const char* name;
  std::optional<int32_t> depth;
  int levels;
};

class DirectoryTreeDepth : public ::testing::TestWithParam<DepthCase> {};

// The depth counts the levels below the first one, so 0 lists one level and 2 lists three.
TEST_P(DirectoryTreeDepth, ListsDepthPlusOneLevels) {
  TempFolder t;
  // Nine nested folders and a file make ten levels, enough to tell the default limit from no
  // limit.
  t.write("d1/d2/d3/d4/d5/d6/d7/d8/d9/f", "");
  EXPECT_EQ(levels_along_first_child(tree(t.root(), GetParam().depth)), GetParam().levels);
}

// Without a depth the listing stops after 7 levels, as it would for 6. Negative depths list
// nothing, and INT32_MAX reaches all 10 levels, which would fail if adding one to the depth
// overflowed.
INSTANTIATE_TEST_SUITE_P(Table, DirectoryTreeDepth,
                         ::testing::Values(DepthCase{"not_given", std::nullopt, 7}, DepthCase{"zero", 0, 1},
                                           DepthCase{"two", 2, 3}, DepthCase{"minus_one", -1, 0},
                                           DepthCase{"int_min", INT32_MIN, 0}, DepthCase{"int_max", INT32_MAX, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirectoryTree, DepthZeroListsEveryEntryWithoutChildren) {
  TempFolder t;
  t.write("a/inner.txt", "");
  t.write("b/inner.txt", "");
  t.write("c.txt", "");
  const Json nodes = tree(t.root(), 0);
  EXPECT_EQ(names(nodes), (std::vector<std::string>{"a", "b", "c.txt"}));
  for (const Json& node : nodes) EXPECT_TRUE(node["children"].empty());
}

TEST(DirectoryTree, SkipListAndHiddenRuleApplyAtEveryLevel) {
  TempFolder t;
  // The same entries are made at the root and two folders down, so a rule applied only to the
  // first level would show up.
  for (const std::string base : {"", "one/two/"}) {
    for (const char* skipped : {"node_modules", "target", "dist", "build", "__pycache__", "coverage", ".git"}) {
      t.write(base + skipped + "/inside.txt", "");
    }
    // The skip list compares whole names and their case: "Build" stays although "build" is
    // skipped, and "coverage.txt" stays although "coverage" is.
    t.write(base + "Build/inside.txt", "");
    t.write(base + "coverage.txt", "");
    t.write(base + ".hidden", "");
    t.write(base + "Build/dist", "");  // a file named like a skipped folder is left out as well
  }
  const Json nodes = tree(t.root());
  EXPECT_EQ(names(nodes), (std::vector<std::string>{"Build", "one", "coverage.txt"}));
  // Folders sort first, so nodes[1] is "one", whose only child is "two".
  const Json& two = nodes[1]["children"][0]["children"];
  EXPECT_EQ(names(two), (std::vector<std::string>{"Build", "coverage.txt"}));
  EXPECT_EQ(names(two[0]["children"]), (std::vector<std::string>{"inside.txt"}));
}

TEST(DirectoryTree, LinkToFolderIsAFolderAndIsDescended) {
  TempFolder t;
  t.write("real/inside.txt", "");
  t.link(t / "real", "alias");
  t.link(t / "missing", "broken");
  const Json nodes = tree(t.root());
  // A link is sorted by what it points to: "alias" stands among the folders, while the broken link
  // counts as a file and comes last.
  ASSERT_EQ(names(nodes), (std::vector<std::string>{"alias", "real", "broken"}));
  EXPECT_TRUE(nodes[0]["is_dir"]);
  // The path goes through the link's own name and is not resolved to "real".
  EXPECT_EQ(nodes[0]["children"][0]["path"], t / "alias/inside.txt");
  EXPECT_FALSE(nodes[2]["is_dir"]);
}

TEST(DirectoryTree, LinkCycleIsBoundedByTheDepth) {
  TempFolder t;
  t.link(".", "loop");
  const Json nodes = tree(t.root(), 4);
  // The link leads back to its own folder, so each level finds "loop" again. Depth 4 ends this
  // after 4 + 1 = 5 levels; no other check for cycles is needed.
  EXPECT_EQ(levels_along_first_child(nodes), 5);
  EXPECT_EQ(nodes[0]["children"][0]["children"][0]["path"], t / "loop/loop/loop");
}

TEST(DirectoryTree, InvalidUtf8NamesGetReplacementCharacters) {
  TempFolder t;
  t.write("bad\xff\xfe.txt", "");
  const Json nodes = tree(t.root());
  ASSERT_EQ(nodes.size(), 1u);
  // Each of the two invalid bytes becomes one U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(nodes[0]["name"], "bad\xEF\xBF\xBD\xEF\xBF\xBD.txt");
  EXPECT_EQ(nodes[0]["path"], t / "bad\xEF\xBF\xBD\xEF\xBF\xBD.txt");
  // The JSON library throws when it writes out invalid UTF-8, so the names have to be repaired
  // before this point.
  EXPECT_NO_THROW((void)nodes.dump());
}

TEST(DirectoryTree, PathsJoinThePathAsPassedWithOneSeparator) {
  TempFolder t;
  t.write("sub/file.txt", "");
  const Json with_slash = tree(t.root() + "/");
  EXPECT_EQ(with_slash[0]["path"], t / "sub");
  EXPECT_EQ(with_slash[0]["children"][0]["path"], t / "sub/file.txt");

  const std::string cwd = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is put back before the check and before
  // the temporary folder goes away.
  std::filesystem::current_path(t.root());
  const Json relative = tree("sub");
  std::filesystem::current_path(cwd);
  // A relative path stays relative in the nodes.
  EXPECT_EQ(relative[0]["path"], "sub/file.txt");
}

TEST(DirectoryTree, OnlyAnEmptyPathIsAnError) {
  TempFolder t;
  const std::string file = t.write("file.txt", "");
  EXPECT_EQ(kelt::get_directory_tree("", std::nullopt), std::unexpected<std::string>("Ruta vacía"));
  EXPECT_EQ(tree(t / "missing"), Json::array());
  EXPECT_EQ(tree(file), Json::array());
  // The length is given because the text starts with a zero byte, at which a plain literal would
  // end. The path must not be cut there, or the root itself would be listed.
  EXPECT_EQ(tree(t.root() + std::string("\0x", 2)), Json::array());
}

TEST(DirectoryTree, WideTreeKeepsSortedOrderAtEveryLevel) {
  // Sub-folders are listed on several threads; the order must not depend on their timing.
  TempFolder t;
  // Eight folders with eight sub-folders each give 64 small listings, enough work to spread over
  // threads.
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) t.write("d" + std::to_string(a) + "/e" + std::to_string(b) + "/f.txt", "");
  }
  const Json nodes = tree(t.root());
  ASSERT_EQ(nodes.size(), 8u);
  std::vector<std::string> expected;
  for (int a = 0; a < 8; ++a) expected.push_back("d" + std::to_string(a));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(nodes), expected);
  for (const Json& node : nodes) {
    ASSERT_EQ(node["children"].size(), 8u);
    EXPECT_TRUE(std::is_sorted(node["children"].begin(), node["children"].end(),
                               [](const Json& x, const Json& y) { return x["name"] < y["name"]; }));
    for (const Json& child : node["children"]) {
      EXPECT_EQ(child["path"], node["path"].get<std::string>() + "/" + child["name"].get<std::string>());
      EXPECT_EQ(names(child["children"]), (std::vector<std::string>{"f.txt"}));
    }
  }
}

TEST(DirectoryTree, UnreadableSubFolderIsListedEmpty) {
  TempFolder t;
  t.write("locked/secret.txt", "");
  t.write("open/visible.txt", "");
  // The ordinary user in the root case below has to be able to enter the temporary folder itself;
  // only "locked" may be closed to it.
  chmod(t.root().c_str(), 0755);
  chmod((t / "locked").c_str(), 0);
  // Permissions do not bind root, so the listing runs as an ordinary user there.
  const auto check = [&] {
    const auto result = kelt::get_directory_tree(t.root(), std::nullopt);
    return result && names(*result) == std::vector<std::string>{"locked", "open"} && (*result)[0]["is_dir"] &&
           (*result)[0]["children"].empty() && names((*result)[1]["children"]) == std::vector<std::string>{"visible.txt"};
  };
  if (geteuid() != 0) {
    EXPECT_TRUE(check());
  } else {
    const pid_t child = fork();
    // The group is dropped first, since the right to change it goes with the root user. The child
    // reports through its exit code, 0 only if both changes and the check succeed, and _exit keeps
    // it from running the parent's exit handlers.
    if (child == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 && check() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Access is given back so that the contents can be deleted again.
  chmod((t / "locked").c_str(), 0755);
}

TEST(ReadDirRecursive, AppendsToTheList) {
  TempFolder t;
  t.write("x.txt", "");
  Json out = Json::array({"kept"});
  // The last two arguments are the current level and the maximum; 0 and 0 list exactly one level
  // after the entry already there.
  kelt::read_dir_recursive(t.root(), out, 0, 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "kept");
  EXPECT_EQ(out[1]["name"], "x.txt");
  kelt::read_dir_recursive(t.root(), out, 1, 0);  // level above the maximum adds nothing
  EXPECT_EQ(out.size(), 2u);
}

}  // namespace

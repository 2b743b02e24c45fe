/*
 * Runs list_project_files over temporary trees and checks which files it lists by extension,
 * folder name, ignore file and file type. sorted_files does the common work: it calls the lister
 * with the shared skip list, requires success and an untruncated answer, and returns the paths in
 * byte order. HOME is isolated so that the user's git excludes cannot alter the lists.
 */
#include "project/source_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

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

// Lower case and without the dot; files match whatever the case of their own extension.
const std::vector<std::string> kExtensions = {"ts", "md", "json"};
const std::vector<std::string> kSkipped = {"node_modules", "build", ".kelt"};

class ListProjectFiles : public ::testing::Test {
 protected:
  // An answer marked truncated is a failure here, because the lists are compared as complete.
  // Sorting makes the expected order independent of the walk, with capitals before small letters.
  Json sorted_files(const std::vector<std::string>& extensions = kExtensions) {
    auto result = list_project_files(dir.str(), extensions, kSkipped);
    EXPECT_TRUE(result.has_value());
    if (!result) return Json();
    EXPECT_EQ((*result)["truncated"], false);
    Json files = (*result)["files"];
    std::sort(files.begin(), files.end());
    return files;
  }
  IsolatedHome home;
  TempFolder dir;
};

TEST_F(ListProjectFiles, WalksEveryDepthWithTheExtensionsInAnyCase) {
  write_file(dir / "root.ts", "x");
  write_file(dir / "README.MD", "x");
  write_file(dir / "a/b/c/d/e/f/g/h/i/deep.ts", "x");
  write_file(dir / "src/util.json", "x");
  write_file(dir / "src/picture.png", "x");
  write_file(dir / "Makefile", "x");
  EXPECT_EQ(sorted_files(), Json::array({"README.MD", "a/b/c/d/e/f/g/h/i/deep.ts", "root.ts", "src/util.json"}));
  // An empty extension list means no filter: all six files come back, including the picture and
  // the Makefile, which has no extension.
  EXPECT_EQ(sorted_files({}).size(), 6u);
}

TEST_F(ListProjectFiles, SkipsNamedFoldersInAnyCaseAndWhatIgnoreFilesExclude) {
  write_file(dir / "Build/out.ts", "x");
  write_file(dir / "web/NODE_MODULES/pkg/index.ts", "x");
  write_file(dir / "generated/gen.ts", "x");
  // The skip list names folders, so a file called build.ts stays although "build" is in the list.
  write_file(dir / "keep/build.ts", "x");
  write_file(dir / "src/app.ts", "x");
  write_file(dir / ".gitignore", "generated/\n");
  // Makes the folder a repository, so that its .gitignore is honoured and generated/ is left out.
  ASSERT_TRUE(run_capture("git init -q " + shell_quote(dir.str())));
  EXPECT_EQ(sorted_files(), Json::array({"keep/build.ts", "src/app.ts"}));
}

TEST_F(ListProjectFiles, SpecialFilesAndLinkLoopsAreNotListedAndADeepTreeIsWalked) {
  write_file(dir / "ok.ts", "x");
  ASSERT_EQ(::mkfifo((dir / "pipe.ts").c_str(), 0600), 0);  // opening it would block a reader
  // A link back to the root: a walk that followed it would meet ok.ts again under loop/.
  std::filesystem::create_directory_symlink(dir.path(), dir / "loop");
  std::filesystem::path deep = dir.path();
  for (int i = 0; i < 300; ++i) deep /= "d";
  write_file(deep / "bottom.ts", "x");
  Json files = sorted_files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1], "ok.ts");
  // Each of the 300 levels adds "d/", two characters, and "bottom.ts" adds nine, so the whole path
  // is 609 long. It sorts ahead of "ok.ts", hence index 0.
  EXPECT_EQ(std::string(files[0]).size(), 300u * 2 + std::string("bottom.ts").size());
}

TEST_F(ListProjectFiles, MissingFolderListsNothingAndEmptyPathIsAnError) {
  // A missing folder is a success with an empty list, unlike an empty path, which is an error.
  EXPECT_EQ(list_project_files((dir / "missing").string(), kExtensions, kSkipped)->at("files"), Json::array());
  EXPECT_EQ(list_project_files("", kExtensions, kSkipped).error(), "Ruta vacía");
}

}  // namespace
}  // namespace kelt

/*
 * Lays out small files in a scratch folder that serves as the home folder and checks which models
 * the scan reports, and with what size. The scan helper checks the shape of each entry and
 * shortens paths to be relative to that folder. Tests sort the result where order is not their
 * subject; the one about search order compares it as returned.
 */
#include <gtest/gtest.h>

#include <map>

#include "models/model_commands.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using kelt::Json;

// path (relative to the scratch folder) -> size, in result order.
std::vector<std::pair<std::string, uint64_t>> scan(const ScratchDir& dir,
                                                   std::optional<std::vector<std::string>> extra = std::nullopt) {
  const auto r = kelt::scan_gguf_models(extra);
  EXPECT_TRUE(r);
  std::vector<std::pair<std::string, uint64_t>> found;
  for (const auto& entry : *r) {
    // Entries have exactly three keys with path first, although filename would sort before it, so
    // the order of the keys matters too.
    EXPECT_EQ(entry.size(), 3u);
    EXPECT_EQ(entry.begin().key(), "path");
    const std::string path = entry["path"];
    EXPECT_EQ(entry["filename"], fs::path(path).filename().string());
    const std::string prefix = dir.path().string() + "/";
    // A path outside the scratch folder stays absolute, as the test with an extra folder expects.
    found.emplace_back(path.starts_with(prefix) ? path.substr(prefix.size()) : path, entry["size_bytes"]);
  }
  return found;
}

using Found = std::vector<std::pair<std::string, uint64_t>>;

TEST(GgufScanner, NothingOnDiskGivesAnEmptyList) {
  ScratchDir home;
  home.become_home();
  EXPECT_EQ(scan(home), Found{});
  EXPECT_EQ(scan(home, std::vector<std::string>{}), Found{});
}

TEST(GgufScanner, FindsGgufFilesByExtensionInAnyCase) {
  ScratchDir home;
  home.become_home();
  home.file("models/llama.gguf", 10);
  home.file("models/sub/QWEN.GGUF", 20);
  // A name that is nothing but ".gguf" counts as having no extension, and "gguf" below has no dot
  // at all; neither is a model.
  home.file("models/.gguf", 5);
  home.file("models/notes.txt", 5);
  home.file("models/gguf", 5);
  auto found = scan(home);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (Found{{"models/llama.gguf", 10}, {"models/sub/QWEN.GGUF", 20}}));
}

TEST(GgufScanner, FolderWithWeightsIsOneModelWithItsTreeSize) {
  ScratchDir home;
  home.become_home();
  // The folder's size is 100 + 7 + 30 = 137: everything below it counts, and q4.gguf gets no entry
  // of its own.
  home.file("models/mistral/model.safetensors", 100);
  home.file("models/mistral/config.json", 7);
  home.file("models/mistral/extra/q4.gguf", 30);
  home.file("models/phi/PYTORCH_MODEL.BIN", 50);
  // The folder nested holds no weights directly, so the search goes on and reports only-below
  // instead.
  home.file("models/nested/only-below/weights.safetensors", 40);
  home.file("models/top.safetensors", 1);  // the root itself is never a model folder
  // A link back up inside a model folder must not make the size walk go round for ever.
  fs::create_directory_symlink("..", home.path() / "models/mistral/extra/loop");
  auto found = scan(home);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (Found{{"models/mistral", 137}, {"models/nested/only-below", 40}, {"models/phi", 50}}));
}

TEST(GgufScanner, HiddenFoldersAndBlobsAreSkippedButHiddenRootsSearched) {
  ScratchDir home;
  home.become_home();
  home.file(".ollama/models/blobs/sha256-abc.gguf", 3);
  home.file(".ollama/models/manifests/m.gguf", 4);
  home.file("Downloads/.cache/hidden.gguf", 5);
  // If the walk entered .cache or blobs, each folder w would be reported as a model because of the
  // weights in it.
  home.file("Downloads/.cache/w/x.safetensors", 5);
  home.file("Downloads/blobs/w/y.bin", 5);
  home.file("Downloads/kept.gguf", 6);
  EXPECT_EQ(scan(home), (Found{{".ollama/models/manifests/m.gguf", 4}, {"Downloads/kept.gguf", 6}}));
}

TEST(GgufScanner, WalkStopsFourLevelsBelowARoot) {
  ScratchDir home;
  home.become_home();
  // Folder d is the fourth level below models, so its loose file is still found. Folder e is one
  // deeper: too-deep.gguf is not listed by itself, but weights.bin makes e a model folder, with
  // size 1 + 2 + 2 = 5 including what lies in f.
  home.file("models/a/b/c/d/found.gguf", 1);
  home.file("models/a/b/c/d/e/too-deep.gguf", 1);
  home.file("models/a/b/c/d/e/weights.bin", 2);
  home.file("models/a/b/c/d/e/f/deeper.safetensors", 2);
  auto found = scan(home);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (Found{{"models/a/b/c/d/e", 5}, {"models/a/b/c/d/found.gguf", 1}}));
}

TEST(GgufScanner, RootsInTheirOrderThenExtraPathsWithoutRepeats) {
  ScratchDir home;
  home.become_home();
  ScratchDir elsewhere;
  home.file("Downloads/d.gguf", 1);
  home.file(".lmstudio/models/pub/l.gguf", 2);
  home.file(".local/share/nomic.ai/GPT4All/g.gguf", 3);
  home.file("models/m.gguf", 4);
  elsewhere.file("mis modelos/e.gguf", 5);
  // Mixes one new folder with an empty string, a missing folder, two places the default search
  // already covers and a file already found through its folder. Only e.gguf may be added, and only
  // once.
  const std::vector<std::string> extra = {
      (elsewhere.path() / "mis modelos").string(), "", (home.path() / "models").string(),
      (home.path() / ".lmstudio/models/pub").string(), (elsewhere.path() / "missing").string(),
      (elsewhere.path() / "mis modelos/e.gguf").string()};
  const auto found = scan(home, extra);
  ASSERT_EQ(found.size(), 5u);
  // Compared without sorting: the expected order is that of the searched folders, not of the file
  // creation above, with the extra folder last.
  EXPECT_EQ(found[0], (std::pair<std::string, uint64_t>{".lmstudio/models/pub/l.gguf", 2}));
  EXPECT_EQ(found[1], (std::pair<std::string, uint64_t>{".local/share/nomic.ai/GPT4All/g.gguf", 3}));
  EXPECT_EQ(found[2], (std::pair<std::string, uint64_t>{"models/m.gguf", 4}));
  EXPECT_EQ(found[3], (std::pair<std::string, uint64_t>{"Downloads/d.gguf", 1}));
  EXPECT_EQ(found[4], (std::pair<std::string, uint64_t>{(elsewhere.path() / "mis modelos/e.gguf").string(), 5}));
}

TEST(GgufScanner, NamesThatAreNotUtf8AreMendedAndLinksFollowed) {
  ScratchDir home;
  home.become_home();
  // The store folder is not searched, so this file can appear only through its link, under the
  // link's name and with the target's 9 bytes.
  const auto target = home.file("store/real.gguf", 9);
  home.folder("models");
  fs::create_symlink(target, home.path() / "models/link.gguf");
  // A link to nothing has to be left out without failing the scan.
  fs::create_symlink(home.path() / "nowhere.gguf", home.path() / "models/dangling.gguf");
  // The byte e9 alone is not valid UTF-8, and the result must hold the replacement character
  // U+FFFD in its place, written below as ef bf bd.
  home.file("models/caf\xe9.gguf", 2);
  auto found = scan(home);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (Found{{"models/caf\xef\xbf\xbd.gguf", 2}, {"models/link.gguf", 9}}));
}

}  // namespace

#include <gtest/gtest.h>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "files/file_commands.h"
#include "support/env_override.h"
#include "temp_folder.h"

namespace {

using kelt::Json;
namespace fs = std::filesystem;

// Success becomes a marker text, so a command that wrongly succeeds fails the comparison instead
// of being asked for an error it does not hold.
std::string error_of(const kelt::Result& r) { return r ? "<success>" : r.error(); }

using ScopedEnv = kelt::test::EnvOverride;

TEST(DeleteFile, RemovesAFileOrAWholeTree) {
  TempFolder t;
  const std::string file = t.write("f.txt", "x");
  t.write("tree/a/b/c.txt", "x");
  // Seen from tree/a, ../../f.txt is the f.txt in the root. That file is deleted first, so the
  // tree is removed with a dangling link inside it.
  t.link("../../f.txt", "tree/a/link");
  EXPECT_EQ(kelt::delete_file(file), Json(nullptr));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(kelt::delete_file(t / "tree"), Json(nullptr));
  EXPECT_FALSE(fs::exists(t / "tree"));
}

TEST(DeleteFile, ALinkToAFolderGoesAndTheFolderStays) {
  TempFolder t;
  t.write("real/keep.txt", "x");
  const std::string link = t.link(t / "real", "alias");
  EXPECT_EQ(kelt::delete_file(link), Json(nullptr));
  // is_symlink looks at the link itself; exists would follow it and could not tell a removed link
  // from one whose folder is gone.
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(TempFolder::read(t / "real/keep.txt"), "x");
}

TEST(DeleteFile, ErrorTexts) {
  TempFolder t;
  const std::string broken = t.link(t / "nowhere", "broken");
  const std::string cases[] = {"", t / "missing", broken, t / "missing/deeper"};
  for (const std::string& path : cases) {
    EXPECT_EQ(error_of(kelt::delete_file(path)), "El archivo no existe: " + path) << path;
  }
  // A link to nothing is reported as missing, and the refusal must leave the link in place.
  EXPECT_TRUE(fs::is_symlink(broken));
}

TEST(GetHomeDir, FromHomeWithoutTrailingSeparator) {
  // One trailing slash is dropped, but "/" stays whole because stripping it would leave nothing.
  // The byte FF is not valid UTF-8, so it comes back as EF BF BD, the replacement character
  // U+FFFD.
  const struct {
    const char* home;
    const char* expected;
  } cases[] = {{"/home/ana", "/home/ana"}, {"/home/ana/", "/home/ana"}, {"/", "/"}, {"/h/\xff", "/h/\xEF\xBF\xBD"}};
  for (const auto& c : cases) {
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(kelt::get_home_dir(), Json(c.expected)) << c.home;
  }
}

TEST(GetHomeDir, FallsBackToTheAccountRecord) {
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  // Unset, empty and relative values of HOME all have to give way to the account's folder.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    ScopedEnv home("HOME", unusable ? std::optional<std::string>(unusable) : std::nullopt);
    EXPECT_EQ(kelt::get_home_dir(), Json(account->pw_dir)) << (unusable ? unusable : "<unset>");
  }
}

// Zombie children of this process, from /proc.
int zombie_children() {
  int zombies = 0;
  const std::string me = std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries of /proc that are not processes have no stat line to read, and a process may vanish
    // during the scan; both are skipped.
    if (!std::getline(stat, line)) continue;
    // The command name stands in parentheses and may itself hold spaces or ')', so the fields are
    // counted from the last one. "42 (sh) Z 7 ..." leaves "Z 7 ...": state Z, parent 7.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, parent;
    rest >> state >> parent;
    if (state == "Z" && parent == me) ++zombies;
  }
  return zombies;
}

// The opener is replaced by a recorder on PATH: what matters here is what we hand it.
class RevealInFinder : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = tools_.folder("bin");
    // The script writes to a .part file and renames it, so the record appears under its final name
    // only when complete and opened() cannot read half of it. printf '%s' adds no newline, which
    // keeps even an empty argument exact.
    const std::string opener = tools_.write("bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record_ + ".part\"\nmv \"" +
                                                                record_ + ".part\" \"" + record_ + "\"\n");
    chmod(opener.c_str(), 0755);
    // The recorder's folder comes first to shadow a real xdg-open; the system folders stay because
    // the script needs mv.
    path_ = std::make_unique<ScopedEnv>("PATH", (bin + ":/usr/bin:/bin").c_str());
  }

  // What the opener received; waits for it since the command does not.
  std::string opened() {
    // Gives up after 1000 waits of 10 ms, about ten seconds.
    for (int i = 0; i < 1000 && !fs::exists(record_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string got = TempFolder::read(record_);
    // Removing the record makes the next call wait for a new one instead of returning this answer
    // again.
    fs::remove(record_);
    return got;
  }

  TempFolder tools_;
  TempFolder work_;
  // Built from tools_, so it must stay declared after it.
  std::string record_ = tools_ / "opened";
  std::unique_ptr<ScopedEnv> path_;
};

TEST_F(RevealInFinder, OpensTheFolderHoldingAFileElseThePathAsPassed) {
  const std::string file = work_.write("sub/file.txt", "x");
  const std::string folder = work_ / "sub";
  const std::string missing = work_ / "no such thing";
  const std::string link = work_.link(file, "link.txt");
  // A link opens the folder that holds the link, not the one holding its target: link.txt gives
  // the root, not sub. Missing and empty paths reach the opener unchanged, spaces included.
  const struct {
    std::string path, target;
  } cases[] = {{file, folder}, {folder, folder}, {missing, missing}, {link, work_.root()}, {"", ""}};
  for (const auto& c : cases) {
    ASSERT_EQ(kelt::reveal_in_finder(c.path), Json(nullptr)) << c.path;
    EXPECT_EQ(opened(), c.target) << c.path;
  }
}

TEST_F(RevealInFinder, ABareFileNameOpensTheCurrentFolder) {
  work_.write("here.txt", "x");
  const fs::path cwd = fs::current_path();
  fs::current_path(work_.root());
  const auto revealed = kelt::reveal_in_finder("here.txt");
  // Restored before the assertion, because a failing ASSERT leaves the test at once and later
  // tests would run in the wrong folder.
  fs::current_path(cwd);
  ASSERT_EQ(revealed, Json(nullptr));
  EXPECT_EQ(opened(), ".");
}

TEST_F(RevealInFinder, LeavesNoZombieBehind) {
  ASSERT_EQ(kelt::reveal_in_finder(work_.root()), Json(nullptr));
  ASSERT_EQ(opened(), work_.root());
  int zombies = 1;
  // An opener that has just exited may show as a zombie until it is reaped, so the count is polled
  // for about ten seconds before it is held against the command.
  for (int i = 0; i < 1000 && (zombies = zombie_children()) > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(zombies, 0);
}

TEST_F(RevealInFinder, FailsWhenTheOpenerCannotStart) {
  // The only folder on PATH does not exist, so no opener is found, and that failure must reach the
  // caller even though the command does not wait for the opener.
  ScopedEnv empty_path("PATH", (tools_ / "nothing-here").c_str());
  EXPECT_EQ(error_of(kelt::reveal_in_finder(work_.root())), "No se pudo abrir Finder: No such file or directory");
}

TEST(GetDirSize, CountsFilesAtEveryDepthAndFollowsLinks) {
  TempFolder t;
  t.write("a.bin", std::string(3, 'x'));
  t.write("one/b.bin", std::string(5, 'x'));
  t.write("one/two/three/c.bin", std::string(7, 'x'));
  TempFolder outside;
  outside.write("d.bin", std::string(11, 'x'));
  t.link(outside.root(), "outside");
  t.link(outside / "d.bin", "file_link");
  t.link(t / "nowhere", "broken");
  // d.bin is counted twice, once through the folder link and once through the file link, and the
  // broken link adds nothing: 3 + 5 + 7 + 11 + 11 = 37.
  EXPECT_EQ(kelt::get_dir_size(t.root()), 3u + 5 + 7 + 11 + 11);
}

TEST(GetDirSize, LinkCyclesEndAndCountOnce) {
  TempFolder t;
  t.write("a.bin", std::string(3, 'x'));
  t.write("sub/b.bin", std::string(5, 'x'));
  t.link("..", "sub/up");
  t.link(".", "self");
  // All three links lead back to the root. Following them without remembering visited folders
  // would never end or would add the same files again; the expected total is 3 + 5 = 8.
  t.link(t.root(), "sub/root");
  EXPECT_EQ(kelt::get_dir_size(t.root()), 8u);
}

TEST(GetDirSize, EmptyOrMissingIsZero) {
  TempFolder t;
  const std::string file = t.write("f.bin", "xyz");
  EXPECT_EQ(kelt::get_dir_size(t.folder("empty")), 0u);
  EXPECT_EQ(kelt::get_dir_size(t / "missing"), 0u);
  // A path that names a file gives 0, not its 3 bytes: only the contents of folders are summed.
  EXPECT_EQ(kelt::get_dir_size(file), 0u);
  EXPECT_EQ(kelt::get_dir_size(""), 0u);
}

}  // namespace

namespace {

TEST(FileStatus, SizeModificationTimeAndKind) {
  TempFolder t;
  const std::string file = t.write("a.txt", "hola ñandú");
  const auto before = kelt::get_file_status(file);
  ASSERT_TRUE(before) << error_of(before);
  // Ten characters, of which ñ and ú take two bytes each.
  EXPECT_EQ((*before)["size_bytes"], 12);  // bytes, not characters
  EXPECT_EQ((*before)["is_file"], true);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Nanoseconds are cut, not rounded, to milliseconds: 1 s and 999,999,999 ns give 1999.
  EXPECT_EQ((*before)["modified_ms"].get<long long>(), st.st_mtim.tv_sec * 1000LL + st.st_mtim.tv_nsec / 1000000);

  const auto folder = kelt::get_file_status(t.root());
  ASSERT_TRUE(folder);
  EXPECT_EQ((*folder)["is_file"], false);

  ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0);
  const auto pipe = kelt::get_file_status(t / "pipe");
  ASSERT_TRUE(pipe);  // answers at once: a FIFO is looked at, never opened
  EXPECT_EQ((*pipe)["is_file"], false);
}

TEST(FileStatus, MissingAndEmptyPathsFailWithTheirTexts) {
  EXPECT_EQ(error_of(kelt::get_file_status("")), "Ruta vacía");
  EXPECT_EQ(error_of(kelt::get_file_status("/no/such/file")), "Error leyendo /no/such/file: No such file or directory");
  // The length 8 keeps the NUL inside the path. The check covers only how the message starts.
  EXPECT_EQ(error_of(kelt::get_file_status(std::string("/tmp/a\0b", 8))).rfind("Error leyendo", 0), 0u);
}

}  // namespace

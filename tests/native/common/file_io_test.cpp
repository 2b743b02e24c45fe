// The shared whole-file reader and atomic writer, below the commands that use them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../../support/temp_folder.h"
#include "common/atomic_write.h"
#include "common/file_reader.h"

namespace {

namespace fs = std::filesystem;
using kelt::test::TempFolder;

// lstat reports on a link itself and not its target. The mask keeps the setuid, setgid and sticky
// bits, so an unexpected one fails the comparison.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A read that wrongly succeeds becomes "<content>", so the comparison fails with a readable text.
std::string error_of(const kelt::Expected<std::string>& read) { return read ? "<content>" : read.error(); }

TEST(ReadWholeFile, AnswersForEachKindOfPath) {
  TempFolder t;
  t.write("plain.txt", "hello");
  t.folder("folder");
  // Opening a pipe that has no writer normally blocks, so the reader has to refuse it without
  // waiting.
  ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(kelt::read_whole_file((t / "plain.txt").string()).value_or("<error>"), "hello");
  const struct {
    const char* name;
    std::string expected;
  } refused[] = {{"folder", "Is a directory"},
                 {"pipe", kelt::kNotRegularFile},
                 {"missing", "No such file or directory"},
                 {"plain.txt/below", "Not a directory"}};
  for (const auto& c : refused) EXPECT_EQ(error_of(kelt::read_whole_file((t / c.name).string())), c.expected) << c.name;
  // The explicit length of 3 keeps the NUL in the path. Passed on as a C string it would be cut to
  // "a" and name a different file.
  EXPECT_EQ(error_of(kelt::read_whole_file(std::string("a\0b", 3))), "Invalid argument");
}

// Files under /proc report a size of 0, so a reader that trusted the size would return nothing.
// The final newline shows that the last line was read whole.
TEST(ReadWholeFile, ReadsFilesThatReportNoSizeToTheirEnd) {
  const auto status = kelt::read_whole_file("/proc/self/status");
  ASSERT_TRUE(status) << status.error();
  EXPECT_NE(status->find("\nPid:"), std::string::npos);
  EXPECT_EQ(status->back(), '\n');
}

// Default options keep the 0640 of the old file, the private option gives 0600 whether or not a
// file was there, and an explicit mode replaces the old one.
TEST(WriteFileAtomically, PermissionBitsFollowTheOptions) {
  const struct {
    const char* name;
    bool exists;
    kelt::WriteOptions options;
    mode_t expected;
  } cases[] = {
      {"kept", true, {}, 0640},
      {"private_replaces_kept", true, kelt::kPrivateFile, 0600},
      {"private_new", false, kelt::kPrivateFile, 0600},
      {"explicit", true, {.mode = 0604}, 0604},
  };
  for (const auto& c : cases) {
    TempFolder t;
    const auto path = t / "file";
    if (c.exists) {
      t.write("file", "old");
      // 0640 differs from both 0600 and the common default 0644, so a kept mode cannot be mistaken
      // for a fresh one.
      fs::permissions(path, static_cast<fs::perms>(0640));
    }
    ASSERT_TRUE(kelt::write_file_atomically(path.string(), "new", c.options)) << c.name;
    EXPECT_EQ(TempFolder::read(path), "new") << c.name;
    EXPECT_EQ(mode_of(path), c.expected) << c.name;
    // One entry in the folder means that the temporary file is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1) << c.name << ": no leftovers";
  }
}

// When links are followed, the link stays and its target gets the new text. Otherwise a regular
// file takes the link's place and the target keeps "old". Reading through the link's name gives
// "new" both times.
TEST(WriteFileAtomically, LinksAreFollowedOrReplaced) {
  for (const bool follow : {true, false}) {
    TempFolder t;
    t.write("target", "old");
    const auto link = t.link("target", "link");
    ASSERT_TRUE(kelt::write_file_atomically(link.string(), "new", {.follow_links = follow})) << follow;
    EXPECT_EQ(fs::is_symlink(link), follow);
    EXPECT_EQ(TempFolder::read(t / "target"), follow ? "new" : "old");
    EXPECT_EQ(TempFolder::read(link), "new");
  }
}

// With default options the bytes go into the pipe and it stays a pipe; with the private option a
// regular file replaces it.
TEST(WriteFileAtomically, APipeIsWrittenToOnlyAsAUserEdit) {
  TempFolder t;
  const auto pipe = t / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A non-blocking open for reading succeeds with no writer present, and gives the write below the
  // reader it needs.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(kelt::write_file_atomically(pipe.string(), "through"));
  char got[16] = {};
  // "through" is 7 bytes; the zeroed buffer supplies the terminator for the string comparison.
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_STREQ(got, "through");
  ::close(reader);
  ASSERT_TRUE(kelt::write_file_atomically(pipe.string(), "replaced", kelt::kPrivateFile));
  EXPECT_TRUE(fs::is_regular_file(pipe));
}

TEST(WriteFileAtomically, AFailedWriteLeavesTheOldFile) {
  TempFolder t;
  const auto path = t.write("file", "old");
  t.folder("folder");
  EXPECT_EQ(kelt::write_file_atomically((t / "folder").string(), "x").error(), "Is a directory");
  EXPECT_EQ(kelt::write_file_atomically((t / "folder/").string(), "x").error(), "Is a directory");

  // A disk that fills up mid-write, even for root: the per-process file size limit.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the size limit raises SIGXFSZ, which ends the process by default. With it ignored,
  // the write fails with "File too large" instead.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops, so it can be raised again afterwards. Four bytes are well below the
  // 22 of the text written.
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The results are stored now and checked once the limit is lifted, because test output sent to a
  // file would fall under the limit too.
  const auto plain = kelt::write_file_atomically(path.string(), "too long for the limit");
  const auto private_file = kelt::write_file_atomically(path.string(), "too long for the limit", kelt::kPrivateFile);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(plain ? "<written>" : plain.error(), "File too large");
  EXPECT_EQ(private_file ? "<written>" : private_file.error(), "File too large");
  EXPECT_EQ(TempFolder::read(path), "old");
  // The two entries are "file" and "folder".
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 2) << "no temporary files left";
}

// One call makes three levels, and repeating it on an existing folder succeeds. A regular file in
// the middle of the path is an error.
TEST(CreateFolders, MakesEveryMissingFolder) {
  TempFolder t;
  t.write("file", "x");
  EXPECT_TRUE(kelt::create_folders((t / "a/b/c").string()));
  EXPECT_TRUE(fs::is_directory(t / "a/b/c"));
  EXPECT_TRUE(kelt::create_folders((t / "a/b").string())) << "an existing folder is fine";
  EXPECT_EQ(kelt::create_folders((t / "file/sub").string()).error(), "Not a directory");
}

}  // namespace

/*
 * Checks reading, saving and replacing text through the kelt commands, on real files and a few
 * system paths. Each test prepares a folder, runs a command, then compares the returned value or
 * error text and looks at the disk again. That second look covers content, permission bits, links
 * and leftover files, since a failed or indirect save must not disturb them. Some tests change the
 * current folder or the file size limit, which belong to the whole process, and restore them
 * before checking results.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "files/file_commands.h"
#include "temp_folder.h"

namespace {

using kelt::Json;
namespace fs = std::filesystem;

std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
  // Directory iteration has no fixed order, so the names are sorted to make them comparable with a
  // literal list.
  std::sort(out.begin(), out.end());
  return out;
}

std::string error_of(const kelt::Result& r) { return r ? "<success>" : r.error(); }

mode_t mode_of(const std::string& path) {
  struct stat st;
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. stat
  // follows links, so a link reports its target's mode, and a path that cannot be examined gives
  // 0.
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Makes writes beyond `bytes` fail with EFBIG, like a disk that fills up in the middle of a write.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process when a write passes the limit; with the signal ignored,
    // the write returns EFBIG instead.
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    // The limit is lifted before the signal handler returns, so no write can meet the low limit
    // with the default action in force.
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

TEST(ReadFileContent, ReturnsTheBytesUnchanged) {
  TempFolder t;
  // A byte order mark, two-byte characters and mixed line endings: none of them may be stripped or
  // normalised.
  const std::string text = "\xEF\xBB\xBFl\xC3\xADnea 1\r\nl\xC3\xADnea 2\n";
  EXPECT_EQ(kelt::read_file_content(t.write("f.txt", text)), Json(text));
  EXPECT_EQ(kelt::read_file_content(t.write("empty.txt", "")), Json(""));
}

TEST(ReadFileContent, FilesThatReportNoSizeAreReadToTheEnd) {
  // /proc files say they are empty and hand out a page per read; the stack comes after the libraries.
  const auto maps = kelt::read_file_content("/proc/self/maps");
  ASSERT_TRUE(maps) << maps.error();
  EXPECT_NE(maps->get<std::string>().find("[stack]"), std::string::npos);
}

TEST(ReadFileContent, ErrorTexts) {
  TempFolder t;
  const std::string folder = t.folder("sub");
  // The explicit length 10 keeps the final NUL, where a plain literal would end early.
  const std::string image = t.write("img.png", std::string("\x89PNG\r\n\x1a\n\xff\x00", 10));
  // The last letter is spelled \x61 because a plain "a" is a hex digit and would be taken into the
  // escape before it.
  const std::string latin1 = t.write("latin1.txt", "ca\xf1\x61");
  t.link(folder, "folder_link");
  // A folder gets its own advice, also when reached through a link. The path with a NUL begins
  // with the name of an existing folder, so cutting it at the NUL would produce the folder message
  // instead of "Invalid argument".
  const struct {
    std::string path, error;
  } cases[] = {
      {"", "Ruta vacía"},
      {folder, "Error: '" + folder +
                   "' es una carpeta/directorio, no un archivo de texto. Si deseas ver los archivos dentro de esta "
                   "carpeta, debes usar la herramienta 'list_directory'."},
      {t / "folder_link", "Error: '" + t / "folder_link" +
                              "' es una carpeta/directorio, no un archivo de texto. Si deseas ver los archivos dentro "
                              "de esta carpeta, debes usar la herramienta 'list_directory'."},
      {t / "missing.txt", "Error leyendo " + t / "missing.txt" + ": No such file or directory"},
      {image, "Error leyendo " + image + ": stream did not contain valid UTF-8"},
      {latin1, "Error leyendo " + latin1 + ": stream did not contain valid UTF-8"},
      {t / "img.png/x", "Error leyendo " + t / "img.png/x" + ": Not a directory"},
      {folder + std::string("\0/x", 3), "Error leyendo " + folder + std::string("\0/x", 3) + ": Invalid argument"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(kelt::read_file_content(c.path)), c.error) << c.path;
}

TEST(SaveFileContent, CreatesThreeMissingFoldersAndTheFile) {
  TempFolder t;
  const std::string path = t / "a/b/c/new.txt";
  EXPECT_EQ(kelt::save_file_content(path, "hola\n"), Json(nullptr));
  EXPECT_EQ(TempFolder::read(path), "hola\n");
}

TEST(SaveFileContent, ReplacesTheWholeContentAndLeavesNoTemporaryFile) {
  TempFolder t;
  const std::string path = t.write("f.txt", "a much longer old content");
  ASSERT_TRUE(kelt::save_file_content(path, "short"));
  EXPECT_EQ(TempFolder::read(path), "short");
  // Empty text is valid content and must empty the file, not be refused.
  ASSERT_TRUE(kelt::save_file_content(path, ""));
  EXPECT_EQ(TempFolder::read(path), "");
  EXPECT_EQ(entries_of(t.root()), (std::vector<std::string>{"f.txt"}));
}

TEST(SaveFileContent, RelativePathWithoutFolder) {
  TempFolder t;
  const fs::path cwd = fs::current_path();
  fs::current_path(t.root());
  const auto saved = kelt::save_file_content("plain.txt", "x");
  // Put back before the checks, so the rest of the test and later tests do not depend on how the
  // save went.
  fs::current_path(cwd);
  EXPECT_TRUE(saved) << error_of(saved);
  EXPECT_EQ(TempFolder::read(t / "plain.txt"), "x");
}

TEST(SaveFileContent, ErrorTexts) {
  TempFolder t;
  t.write("file", "x");
  const std::string folder = t.folder("folder");
  // With file/x.txt the parent to create already exists as a regular file, hence "File exists".
  // With file/sub/x.txt that regular file stands in the middle of the parent path, hence "Not a
  // directory".
  const struct {
    std::string path, error;
  } cases[] = {
      {"", "Ruta vacía"},
      {t / "file/x.txt", "Error creando directorio padre: File exists"},
      {t / "file/sub/x.txt", "Error creando directorio padre: Not a directory"},
      {folder, "Error guardando " + folder + ": Is a directory"},
      {folder + "/", "Error guardando " + folder + "/: Is a directory"},
      {t / std::string("new\0.txt", 8), "Error guardando " + t / std::string("new\0.txt", 8) + ": Invalid argument"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(kelt::save_file_content(c.path, "new")), c.error) << c.path;
  EXPECT_EQ(TempFolder::read(t / "file"), "x");
  // A path cut at its NUL would have created "new".
  EXPECT_FALSE(fs::exists(t / "new"));
}

TEST(SaveFileContent, KeepsThePermissionBits) {
  TempFolder t;
  for (const mode_t mode : {0600, 0640, 0755, 0604}) {
    // to_string prints decimal, so mode 0600 gives the name f384; each mode gets a file of its
    // own.
    const std::string path = t.write("f" + std::to_string(mode), "old");
    chmod(path.c_str(), mode);
    ASSERT_TRUE(kelt::save_file_content(path, "new"));
    EXPECT_EQ(mode_of(path), mode);
    EXPECT_EQ(TempFolder::read(path), "new");
  }
}

TEST(SaveFileContent, ThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
  TempFolder t;
  const std::string real = t.write("real/target.txt", "old");
  chmod(real.c_str(), 0640);
  t.folder("links");
  const std::string relative = t.link("../real/target.txt", "links/relative");
  // Saving through this link takes two hops: chained to links/relative, then ../real/target.txt as
  // seen from links.
  const std::string chained = t.link(relative, "chained");
  ASSERT_TRUE(kelt::save_file_content(chained, "new"));
  EXPECT_EQ(TempFolder::read(real), "new");
  EXPECT_EQ(mode_of(real), 0640u);
  EXPECT_TRUE(fs::is_symlink(relative));
  EXPECT_TRUE(fs::is_symlink(chained));
  // A leftover temporary file could lie beside the target or beside a link, so both folders are
  // listed.
  EXPECT_EQ(entries_of(t / "real"), (std::vector<std::string>{"target.txt"}));
  EXPECT_EQ(entries_of(t / "links"), (std::vector<std::string>{"relative"}));

  // A link to a file that does not exist yet creates that file in the link's folder, and the link
  // itself stays.
  const std::string dangling = t.link("created.txt", "dangling");
  ASSERT_TRUE(kelt::save_file_content(dangling, "made"));
  EXPECT_EQ(TempFolder::read(t / "created.txt"), "made");
  EXPECT_TRUE(fs::is_symlink(dangling));
}

TEST(SaveFileContent, AFailedWriteKeepsTheOldContent) {
  TempFolder t;
  const std::string path = t.write("f.txt", "old content");
  kelt::Result saved;
  {
    // The 4096 bytes cannot fit under 1024, so the write fails partway. The limit ends with the
    // block, before the checks run under normal conditions.
    FileSizeLimit limit(1024);
    saved = kelt::save_file_content(path, std::string(4096, 'n'));
  }
  EXPECT_EQ(error_of(saved), "Error guardando " + path + ": File too large");
  EXPECT_EQ(TempFolder::read(path), "old content");
  EXPECT_EQ(entries_of(t.root()), (std::vector<std::string>{"f.txt"}));
}

TEST(SaveFileContent, WritesInPlaceWhenTheFolderTakesNoNewFiles) {
  // A writable file in a folder we may not add to can still be saved, as before.
  TempFolder t;
  const std::string folder = t.folder("locked");
  const std::string path = t.write("locked/f.txt", "old");
  // The root must be open to others, or the unprivileged child could not reach the file at all.
  chmod(t.root().c_str(), 0755);
  chmod(path.c_str(), 0666);
  // Without write permission on the folder no temporary file can be created beside the target,
  // which leaves writing into the existing file as the way to save.
  chmod(folder.c_str(), 0555);
  // Root ignores these permission bits, so under root the save runs in a child that gives up its
  // privileges.
  if (geteuid() != 0) {
    EXPECT_TRUE(kelt::save_file_content(path, "new"));
  } else {
    const pid_t child = fork();
    if (child == 0) {
      // The group goes first, because after setuid the process may no longer change it. _exit ends
      // the child without running the parent's destructors or the remaining tests.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      _exit(kelt::save_file_content(path, "new") ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Write permission returns so that the folder can be emptied again by an ordinary user.
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(TempFolder::read(path), "new");
  EXPECT_EQ(entries_of(folder), (std::vector<std::string>{"f.txt"}));
}

TEST(SaveFileContent, DeviceIsWrittenNotReplaced) {
  EXPECT_EQ(kelt::save_file_content("/dev/null", "x"), Json(nullptr));
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  // Renaming a new file over the path would, under root, turn the device into a regular file; it
  // must still be a character device.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

struct ReplaceCase {
  // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string before, target, replacement, after;
};

class ReplaceInFile : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceInFile, ReplacesEveryOccurrence) {
  TempFolder t;
  const auto& c = GetParam();
  const std::string path = t.write("f.txt", c.before);
  EXPECT_EQ(kelt::replace_in_file(path, c.target, c.replacement), Json(nullptr));
  EXPECT_EQ(TempFolder::read(path), c.after);
}

// An empty target inserts the replacement before each character and once at the end: six letters
// give seven X. Characters count, not bytes, so ñu takes three dashes and ñ is not split. The
// search resumes after each match: "aaa" with "aa" leaves one a, and inserted text is not searched
// again, so "ab" becomes "aab" and stops there.
INSTANTIATE_TEST_SUITE_P(Table, ReplaceInFile,
                         ::testing::Values(ReplaceCase{"banana", "banana", "a", "X", "bXnXnX"},
                                           ReplaceCase{"empty_target", "banana", "", "X", "XbXaXnXaXnXaX"},
                                           ReplaceCase{"empty_target_multibyte", "\xC3\xB1u", "", "-", "-\xC3\xB1-u-"},
                                           ReplaceCase{"empty_target_empty_file", "", "", "X", "X"},
                                           ReplaceCase{"non_overlapping", "aaa", "aa", "X", "Xa"},
                                           ReplaceCase{"deletion", "a-b-c", "-", "", "abc"},
                                           ReplaceCase{"replacement_holds_target", "ab", "a", "aa", "aab"},
                                           ReplaceCase{"multiline", "x\r\ny\r\n", "\r\n", "\n", "x\ny\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceInFileErrors, ErrorTextsLeaveTheFileAsItWas) {
  TempFolder t;
  const std::string path = t.write("f.txt", "banana");
  const std::string latin1 = t.write("l.txt", "\xf1");
  const std::string folder = t.folder("sub");
  // Matching is case-sensitive, so "A" is not found in banana. A folder gives the plain system
  // text here, unlike the longer advice from read_file_content.
  const struct {
    std::string path, target, error;
  } cases[] = {
      {"", "a", "Ruta vacía"},
      {path, "z", "El texto objetivo no se encontró en el archivo."},
      {path, "A", "El texto objetivo no se encontró en el archivo."},
      {t / "missing", "a", "Error leyendo " + t / "missing" + ": No such file or directory"},
      {latin1, "a", "Error leyendo " + latin1 + ": stream did not contain valid UTF-8"},
      {folder, "a", "Error leyendo " + folder + ": Is a directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(kelt::replace_in_file(c.path, c.target, "X")), c.error) << c.path;
  EXPECT_EQ(TempFolder::read(path), "banana");
  EXPECT_EQ(TempFolder::read(latin1), "\xf1");
}

TEST(ReplaceInFileErrors, AFailedWriteKeepsTheOldContentAndBits) {
  TempFolder t;
  // 600 bytes fit under the limit of 1024, but doubling each letter makes 1200, so reading and
  // replacing succeed and only the write fails.
  const std::string old(600, 'a');
  const std::string path = t.write("f.txt", old);
  chmod(path.c_str(), 0604);
  kelt::Result replaced;
  {
    FileSizeLimit limit(1024);
    replaced = kelt::replace_in_file(path, "a", "bb");
  }
  EXPECT_EQ(error_of(replaced), "Error guardando " + path + ": File too large");
  EXPECT_EQ(TempFolder::read(path), old);
  EXPECT_EQ(mode_of(path), 0604u);
  EXPECT_EQ(entries_of(t.root()), (std::vector<std::string>{"f.txt"}));
}

TEST(ReplaceInFileErrors, ThroughALinkReplacesTheTarget) {
  TempFolder t;
  const std::string real = t.write("real.txt", "banana");
  const std::string link = t.link("real.txt", "link.txt");
  ASSERT_TRUE(kelt::replace_in_file(link, "n", "N"));
  EXPECT_EQ(TempFolder::read(real), "baNaNa");
  // Replacing the path as given would have put a regular file where the link was.
  EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace

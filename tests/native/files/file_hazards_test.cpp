// Inputs that must not hang, exhaust or outwit the host: pipes and devices, huge files,
// pathological search targets, read-only files.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "files/file_commands.h"
#include "temp_folder.h"

namespace {

using kelt::Json;
namespace fs = std::filesystem;

std::string error_of(const kelt::Result& r) { return r ? "<success>" : r.error(); }

// A regression that blocks on a pipe or turns quadratic ends the test with SIGALRM instead of
// hanging it; the bounds are far above what the linear code needs.
class Deadline {
 public:
  explicit Deadline(unsigned seconds) { alarm(seconds); }
  ~Deadline() { alarm(0); }
};

// Root passes every permission check, so under root `body` runs in a child that has become
// `nobody`; its answer comes back through a pipe.
std::string as_unprivileged(const std::function<std::string()>& body) {
  if (geteuid() != 0) return body();
  int channel[2];
  if (pipe(channel) != 0) return "<pipe failed>";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    constexpr uid_t kNobody = 65534;
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0)
      _exit(2);
    const std::string answer = body();
    const bool sent = write(channel[1], answer.data(), answer.size()) == ssize_t(answer.size());
    _exit(sent ? 0 : 3);
  }
  close(channel[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, size_t(n));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return answer;
}

TEST(FileHazards, PipesAndDevicesAreRefusedWithoutWaiting) {
  TempFolder t;
  const std::string fifo = t / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string fifo_link = t.link(fifo, "fifo_link");
  Deadline deadline(20);
  for (const std::string& path : {fifo, fifo_link, std::string("/dev/zero"), std::string("/dev/null")}) {
    const std::string refused = "Error leyendo " + path + ": not a regular file";
    EXPECT_EQ(error_of(kelt::read_file_content(path)), refused);
    EXPECT_EQ(error_of(kelt::replace_in_file(path, "a", "b")), refused);
  }
}

TEST(FileHazards, FilesOverTheReadLimitAreRefused) {
  TempFolder t;
  const std::string path = t / "huge.txt";
  {
    // Sparse: the size is there without the disk space or the memory.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (off_t{256} << 20) + 1), 0);
    close(fd);
  }
  const std::string refused = "Error leyendo " + path + ": file too large (more than 256 MiB)";
  EXPECT_EQ(error_of(kelt::read_file_content(path)), refused);
  EXPECT_EQ(error_of(kelt::replace_in_file(path, "a", "b")), refused);
}

TEST(FileHazards, SearchStaysLinearOnAPathologicalTarget) {
  // "aaa…ab" in "aaa…ab": a naive search compares about 4 MB at each of 4 million places.
  TempFolder t;
  const std::string path = t.write("a.txt", std::string(8 << 20, 'a') + "b");
  std::string target(4 << 20, 'a');
  Deadline deadline(30);
  target.back() = 'c';
  EXPECT_EQ(error_of(kelt::replace_in_file(path, target, "X")), "El texto objetivo no se encontró en el archivo.");
  target.back() = 'b';
  EXPECT_EQ(kelt::replace_in_file(path, target, "X"), Json(nullptr));
  EXPECT_EQ(TempFolder::read(path), std::string((8 << 20) - (4 << 20) + 1, 'a') + "X");
}

TEST(FileHazards, AReplacementTooLargeIsRefusedBeforeItIsBuilt) {
  const struct {
    const char* name;
    std::string text, target, replacement;
  } cases[] = {
      // Inserted before each of 40,000 characters: 4 GB.
      {"empty_target", std::string(40'000, 'a'), "", std::string(100'000, 'r')},
      {"every_occurrence", std::string(1'000, 'a'), "a", std::string(300'000, 'r')},
  };
  for (const auto& c : cases) {
    TempFolder t;
    const std::string path = t.write("f.txt", c.text);
    EXPECT_EQ(error_of(kelt::replace_in_file(path, c.target, c.replacement)),
              "Error guardando " + path + ": replaced text too large (more than 256 MiB)")
        << c.name;
    EXPECT_EQ(TempFolder::read(path), c.text) << c.name;
  }
}

TEST(FileHazards, AReadOnlyFileIsNotReplacedByAnUnprivilegedCaller) {
  TempFolder t;
  chmod(t.root().c_str(), 0777);  // the folder would allow the rename: only the file's mode stops it
  const std::string locked = t.write("locked.txt", "banana");
  const std::string writable = t.write("writable.txt", "banana");
  chmod(locked.c_str(), 0444);
  chmod(writable.c_str(), 0666);
  const std::string answers = as_unprivileged([&] {
    return error_of(kelt::save_file_content(locked, "new")) + "\n" +
           error_of(kelt::replace_in_file(locked, "a", "o")) + "\n" +
           error_of(kelt::save_file_content(writable, "new"));
  });
  const std::string denied = "Error guardando " + locked + ": Permission denied";
  EXPECT_EQ(answers, denied + "\n" + denied + "\n<success>");
  EXPECT_EQ(TempFolder::read(locked), "banana");
  EXPECT_EQ(TempFolder::read(writable), "new");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(t.root())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"locked.txt", "writable.txt"}));
}

}  // namespace

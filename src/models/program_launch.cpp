/*
 * Starts other programs with their standard streams on /dev/null, either waiting for the exit
 * status or leaving them to run alone. The waiting form uses posix_spawnp. The detached form forks
 * twice: the middle process exits at once and is reaped here, while the grandchild runs the
 * program and is adopted by init. Everything that allocates memory is prepared before the fork,
 * and a pipe carries an errno value back if the start fails. Both forms need a non-empty argv.
 */
#include "models/program_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace kelt {
namespace {

// The pointers refer to the strings' own buffers, so the vector passed in must stay alive and
// unchanged while they are used. The null at the end is required by the exec functions.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// execvp's search, done before forking so that the child only calls async-signal-safe functions.
Expected<std::string> find_program(const std::string& name) {
  if (name.empty()) return fail(std::strerror(ENOENT));
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  int error = ENOENT;
  while (true) {
    const auto colon = dirs.find(':');
    // An empty PATH entry, as in "/bin::/usr/bin", means the current folder.
    std::string dir(dirs.substr(0, colon));
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    // Remembered so that a file found without execute permission is reported as such and not as
    // missing.
    if (errno == EACCES) error = EACCES;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return fail(std::strerror(error));
}

// The caller must destroy `actions` after the spawn.
void quiet_stdio(posix_spawn_file_actions_t& actions) {
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
}

pid_t wait_for(pid_t pid, int& status) {
  pid_t done;
  do done = ::waitpid(pid, &status, 0);
  while (done < 0 && errno == EINTR);
  return done;
}

}  // namespace

Expected<int> run_program(const std::vector<std::string>& argv) {
  std::vector<std::string> args = argv;
  auto arg_pointers = pointers(args);
  posix_spawn_file_actions_t actions;
  quiet_stdio(actions);
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, arg_pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return fail(std::strerror(error));
  int status = 0;
  if (wait_for(pid, status) < 0) return -1;
  // A program ended by a signal gives 128 plus its number, as shells do: signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Expected<void> start_detached(const std::vector<std::string>& argv,
                              const std::vector<std::pair<std::string, std::string>>& environment) {
  KELT_TRY(program, find_program(argv[0]));
  std::vector<std::string> args = argv;
  auto arg_pointers = pointers(args);
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view current(*entry);
    bool replaced = false;
    // Comparing with the "=" included keeps a replacement for PATH from also removing PATH_X.
    for (const auto& [name, value] : environment) replaced = replaced || current.starts_with(name + "=");
    if (!replaced) env.emplace_back(current);
  }
  for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
  auto env_pointers = pointers(env);

  // The grandchild reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(std::strerror(errno));
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return fail(std::strerror(error));
  }
  if (child == 0) {
    ::setsid();
    // The second fork leaves a process that does not lead its session, so it cannot acquire a
    // controlling terminal by opening one.
    const pid_t grandchild = ::fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
      }
      ::_exit(0);
    }
    // A blocked-signal mask survives exec, so it is cleared to keep the new program from
    // inheriting ours.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      for (int fd = 0; fd <= 2; ++fd) ::dup2(null_fd, fd);
      // If /dev/null itself opened as 0, 1 or 2, closing it would take away one of the streams
      // just set up.
      if (null_fd > 2) ::close(null_fd);
    }
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);  // our sockets and files stay ours
    ::execve(program.c_str(), arg_pointers.data(), env_pointers.data());
    // Reached only when execve failed. The pipe is still usable because close_range marked
    // descriptors for closing at exec and did not close them.
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  wait_for(child, status);
  int error = 0;
  ssize_t got;
  // This read ends only when every write end is closed, which is why ours is closed first. A whole
  // int means the start failed; end of file means exec succeeded.
  do got = ::read(report[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) return fail(std::strerror(error));
  return {};
}

}  // namespace kelt

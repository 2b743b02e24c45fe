#include "process/captured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/os_error.h"

namespace kelt {
namespace {

std::unexpected<std::string> os_failure(int error_number) {
  return fail(os_error_text(error_number));
}

bool contains_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Closes whatever descriptors are still open when a run ends, on every path out.
struct Descriptors {
  int fds[7] = {-1, -1, -1, -1, -1, -1, -1};
  int& operator[](int i) { return fds[i]; }
  void close(int i) {
    if (fds[i] >= 0) ::close(fds[i]);
    fds[i] = -1;
  }
  ~Descriptors() {
    for (int i = 0; i < 7; ++i) close(i);
  }
};
enum : int { kOutRead, kOutWrite, kErrRead, kErrWrite, kStatusRead, kStatusWrite, kNullInput };

// In the child between fork and exec only async-signal-safe calls are allowed: the errno of a
// failed start goes back to the parent through a pipe that the exec itself closes on success.
[[noreturn]] void report_start_failure(int status_fd) {
  const int error = errno;
  [[maybe_unused]] const ssize_t written = ::write(status_fd, &error, sizeof error);
  ::_exit(127);
}

[[noreturn]] void become_program(Descriptors& d, char* const* argv, const char* cwd) {
  sigset_t no_signals;
  sigemptyset(&no_signals);
  sigprocmask(SIG_SETMASK, &no_signals, nullptr);
  signal(SIGPIPE, SIG_DFL);  // a host that ignores it must not pass that on
  if (::dup2(d[kNullInput], 0) < 0 || ::dup2(d[kOutWrite], 1) < 0 || ::dup2(d[kErrWrite], 2) < 0) {
    report_start_failure(d[kStatusWrite]);
  }
  if (cwd && ::chdir(cwd) != 0) report_start_failure(d[kStatusWrite]);
  ::execvp(argv[0], argv);
  report_start_failure(d[kStatusWrite]);
}

// Drains both pipes together so that a program filling one while we block on the other cannot stall.
int collect_outputs(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd polled[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  char buffer[65536];
  int open_streams = 2;
  while (open_streams > 0) {
    if (::poll(polled, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (int i = 0; i < 2; ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      const ssize_t n = ::read(polled[i].fd, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        polled[i].fd = -1;  // poll ignores negative descriptors
        --open_streams;
        continue;
      }
      sinks[i]->append(buffer, static_cast<size_t>(n));
    }
  }
  return 0;
}

// -1 when the status could not be collected (someone else reaped the child).
int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

Expected<FinishedProgram> run_to_completion(const std::vector<std::string>& argv, const std::string& cwd) {
  if (argv.empty() || contains_nul(cwd)) return os_failure(EINVAL);
  std::vector<char*> c_argv;
  for (const std::string& arg : argv) {
    // exec would silently cut the argument at the NUL and run something else
    if (contains_nul(arg)) return os_failure(EINVAL);
    c_argv.push_back(const_cast<char*>(arg.c_str()));
  }
  c_argv.push_back(nullptr);

  Descriptors d;
  if (::pipe2(&d[kOutRead], O_CLOEXEC) != 0 || ::pipe2(&d[kErrRead], O_CLOEXEC) != 0 ||
      ::pipe2(&d[kStatusRead], O_CLOEXEC) != 0) {
    return os_failure(errno);
  }
  d[kNullInput] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (d[kNullInput] < 0) return os_failure(errno);

  const pid_t pid = ::fork();
  if (pid < 0) return os_failure(errno);
  if (pid == 0) become_program(d, c_argv.data(), cwd.empty() ? nullptr : cwd.c_str());

  d.close(kOutWrite);
  d.close(kErrWrite);
  d.close(kStatusWrite);
  d.close(kNullInput);

  int start_error = 0;
  ssize_t n;
  while ((n = ::read(d[kStatusRead], &start_error, sizeof start_error)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof start_error)) {
    wait_for(pid);
    return os_failure(start_error);
  }

  FinishedProgram finished;
  const int read_error = collect_outputs(d[kOutRead], d[kErrRead], finished.stdout_bytes, finished.stderr_bytes);
  const int status = wait_for(pid);
  if (read_error) return os_failure(read_error);
  finished.exited_normally = status >= 0 && WIFEXITED(status);
  finished.exit_status = finished.exited_normally ? WEXITSTATUS(status) : -1;
  return finished;
}

}  // namespace kelt

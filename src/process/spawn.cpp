#include "process/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "common/os_error.h"

extern char** environ;

namespace kelt {
namespace {

using Clock = std::chrono::steady_clock;

// After a time-limit kill the group's pipes close at once; one still open is held by something
// that left the group, and is not waited for longer than this.
constexpr auto kPipeGraceAfterKill = std::chrono::milliseconds(500);

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A write to a pipe whose reader has gone must fail with EPIPE, not end the host.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Our ends of the pipes stay above the standard streams, so that putting the child's ends in
// place can never overwrite one another (a host started with a closed standard stream).
bool lift_above_standard_streams(int& fd) {
  if (fd > 2) return true;
  const int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (lifted < 0) return false;
  ::close(fd);
  fd = lifted;
  return true;
}

struct Pipe {
  int read = -1, write = -1;
  ~Pipe() {
    close_fd(read);
    close_fd(write);
  }
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return lift_above_standard_streams(read) && lift_above_standard_streams(write);
  }
};

// Milliseconds until `until` for poll, rounded up so that a wake-up is never early.
int poll_timeout(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : int(left);
}

}  // namespace

std::string SpawnError::text() const { return os_error_text(error); }

ExitStatus ExitStatus::from_wait_status(int status) {
  ExitStatus result;
  if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::set<std::string_view> replaced;
  for (const auto& [name, value] : overrides) replaced.insert(name);
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view current(*entry);
    const auto eq = current.find('=');
    if (eq != std::string_view::npos && replaced.contains(current.substr(0, eq))) continue;
    env.emplace_back(current);
  }
  for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
  return env;
}

// Whether the child has been reaped: from then on its pid may belong to someone else, so kill()
// (from any thread) checks this under the lock, and the waiting thread reaps under it.
struct RunningChild::Reaping {
  std::mutex mutex;
  bool reaped = false;
  ExitStatus status;
};

RunningChild::RunningChild(RunningChild&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      own_group_(other.own_group_),
      stdin_(std::exchange(other.stdin_, -1)),
      stdout_(std::exchange(other.stdout_, -1)),
      stderr_(std::exchange(other.stderr_, -1)),
      deadline_(other.deadline_),
      timed_out_(other.timed_out_),
      reaping_(std::move(other.reaping_)) {}

RunningChild& RunningChild::operator=(RunningChild&& other) noexcept {
  if (this == &other) return *this;
  RunningChild previous(std::move(*this));  // ends whatever this held, as dropping it would
  std::swap(pid_, other.pid_);
  std::swap(own_group_, other.own_group_);
  std::swap(stdin_, other.stdin_);
  std::swap(stdout_, other.stdout_);
  std::swap(stderr_, other.stderr_);
  std::swap(deadline_, other.deadline_);
  std::swap(timed_out_, other.timed_out_);
  std::swap(reaping_, other.reaping_);
  return *this;
}

RunningChild::~RunningChild() {
  close_fd(stdin_);
  close_fd(stdout_);
  close_fd(stderr_);
  if (pid_ > 0 && reaping_) {
    kill();
    wait();
  }
}

void RunningChild::close_stdin() { close_fd(stdin_); }

void RunningChild::kill() {
  if (pid_ <= 0 || !reaping_) return;
  std::lock_guard lock(reaping_->mutex);
  if (!reaping_->reaped) ::kill(own_group_ ? -pid_ : pid_, SIGKILL);
}

void RunningChild::expire() {
  kill();
  timed_out_ = true;
}

int RunningChild::drain(const OutputSink& sink) {
  pollfd polled[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
  int open_streams = (stdout_ >= 0) + (stderr_ >= 0);
  std::optional<Clock::time_point> give_up;
  char buffer[65536];
  int failure = 0;
  while (open_streams > 0) {
    const auto now = Clock::now();
    if (deadline_ && !timed_out_ && now >= *deadline_) expire();
    if (timed_out_ && !give_up) give_up = now + kPipeGraceAfterKill;
    if (give_up && now >= *give_up) break;
    const auto until = give_up ? give_up : timed_out_ ? std::nullopt : deadline_;
    if (::poll(polled, 2, until ? poll_timeout(*until) : -1) < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      const ssize_t n = ::read(polled[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sink(i == 0 ? OutputStream::Stdout : OutputStream::Stderr, std::string_view(buffer, size_t(n)));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        polled[i].fd = -1;  // poll skips negative descriptors
        --open_streams;
      }
    }
  }
  close_fd(stdout_);
  close_fd(stderr_);
  return failure;
}

// True once the child has exited (it is not reaped here), false when the deadline came first.
bool RunningChild::wait_until_exit_or_deadline() {
  // A pidfd becomes readable when the child exits: one poll with the deadline as its timeout.
  // (Through syscall: glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage.)
  if (const int pidfd = int(::syscall(SYS_pidfd_open, pid_, 0)); pidfd >= 0) {
    pollfd polled{pidfd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&polled, 1, poll_timeout(*deadline_))) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
    if (ready >= 0) return ready > 0;
  }
  // Kernels without pidfds: look every few milliseconds.
  while (true) {
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno != EINTR) return true;
    if (info.si_pid == pid_) return true;
    if (Clock::now() >= *deadline_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

ExitStatus RunningChild::wait() {
  if (pid_ <= 0 || !reaping_) return {};
  {
    std::lock_guard lock(reaping_->mutex);
    if (reaping_->reaped) return reaping_->status;
  }
  if (deadline_ && !timed_out_ && !wait_until_exit_or_deadline()) expire();
  // Wait without reaping, then reap under the lock, so that a kill() racing with the end never
  // reaches a pid that has been handed to another process.
  siginfo_t info{};
  while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  std::lock_guard lock(reaping_->mutex);
  if (!reaping_->reaped) {
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    reaping_->status = reaped == pid_ ? ExitStatus::from_wait_status(status) : ExitStatus{};
    reaping_->status.timed_out = timed_out_;
    reaping_->reaped = true;
  }
  return reaping_->status;
}

void RunningChild::leave_running() && {
  close_fd(stdin_);
  close_fd(stdout_);
  close_fd(stderr_);
  reaping_.reset();
  const pid_t pid = std::exchange(pid_, -1);
  if (pid <= 0) return;
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child stays a zombie until we exit, which harms nothing else.
  }
}

std::expected<RunningChild, SpawnError> spawn_process(const std::vector<std::string>& argv,
                                                      const SpawnOptions& options) {
  // exec would silently cut a string at a NUL byte and run something else
  bool refused = argv.empty() || contains_nul(options.cwd);
  for (const auto& arg : argv) refused = refused || contains_nul(arg);
  for (const auto& [name, value] : options.env) refused = refused || contains_nul(name) || contains_nul(value);
  if (refused) return std::unexpected(SpawnError{false, EINVAL});

  if (options.stdin_stream == StdStream::Pipe) ignore_sigpipe_once();
  Pipe in, out, err;
  const std::pair<StdStream, Pipe*> streams[3] = {
      {options.stdin_stream, &in}, {options.stdout_stream, &out}, {options.stderr_stream, &err}};
  for (const auto& [mode, pipe] : streams)
    if (mode == StdStream::Pipe && !pipe->open()) return std::unexpected(SpawnError{true, errno});

  RunningChild child;
  child.reaping_ = std::make_unique<RunningChild::Reaping>();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int rc = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    const auto& [mode, pipe] = streams[fd];
    if (rc) break;
    if (mode == StdStream::Pipe) {
      rc = posix_spawn_file_actions_adddup2(&actions, fd == 0 ? pipe->read : pipe->write, fd);
    } else {
      rc = posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  if (!rc && !options.cwd.empty()) rc = posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  if (!rc) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // nothing of ours leaks in

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t no_signals, default_signals;
  sigemptyset(&no_signals);
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);  // ignored by the host for itself, not for its children
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.grouping == Grouping::NewProcessGroup) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  } else if (options.grouping == Grouping::NewSession) {
    flags |= POSIX_SPAWN_SETSID;
  }
  posix_spawnattr_setflags(&attributes, flags);

  std::vector<char*> c_argv;
  for (const auto& arg : argv) c_argv.push_back(const_cast<char*>(arg.c_str()));
  c_argv.push_back(nullptr);
  std::vector<std::string> env;
  std::vector<char*> c_env;
  char** envp = environ;
  if (!options.env.empty()) {
    env = environment_with(options.env);
    for (auto& entry : env) c_env.push_back(entry.data());
    c_env.push_back(nullptr);
    envp = c_env.data();
  }

  // The search on PATH is the host's: posix_spawnp reads our own PATH, not the child's.
  pid_t pid = -1;
  if (!rc) rc = ::posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, c_argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return std::unexpected(SpawnError{false, rc});

  child.pid_ = pid;
  child.own_group_ = options.grouping != Grouping::Inherit;
  child.stdin_ = std::exchange(in.write, -1);
  child.stdout_ = std::exchange(out.read, -1);
  child.stderr_ = std::exchange(err.read, -1);
  if (options.time_limit) child.deadline_ = Clock::now() + *options.time_limit;
  return child;  // the child's ends of the pipes close with `in`, `out` and `err`
}

}  // namespace kelt

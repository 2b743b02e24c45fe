#include "process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <thread>

#include "common/os_error.h"
#include "common/utf8.h"

extern char** environ;

namespace kelt {
namespace {


// A write to a pipe whose reader has gone must fail with EPIPE, not end the host.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

struct Pipe {
  int read = -1, write = -1;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::vector<std::string> environment_with(const ChildOptions& options) {
  std::vector<std::string> env;
  std::set<std::string> replaced;
  for (const auto& [k, v] : options.env) replaced.insert(k);
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string_view::npos && replaced.contains(std::string(entry.substr(0, eq)))) continue;
    env.emplace_back(entry);
  }
  for (const auto& [k, v] : options.env) env.push_back(k + "=" + v);
  return env;
}

struct Started {
  pid_t pid;
  int in, out, err;
};

Expected<Started> start(const std::string& program, const std::vector<std::string>& args,
                        const ChildOptions& options) {
  ignore_sigpipe_once();
  Pipe in, out, err;
  if (!in.open() || !out.open() || !err.open()) {
    const int e = errno;
    for (int* fd : {&in.read, &in.write, &out.read, &out.write, &err.read, &err.write}) close_fd(*fd);
    return fail("cannot create pipes: " + os_error_text(e));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that a kill reaches whatever the shell started too.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  auto env = environment_with(options);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close_fd(in.read);
  close_fd(out.write);
  close_fd(err.write);
  if (rc != 0) {
    close_fd(in.write);
    close_fd(out.read);
    close_fd(err.read);
    return fail("cannot start " + program + ": " + os_error_text(rc));
  }
  return Started{pid, in.write, out.read, err.read};
}

// Reads both output pipes until both end; `on_chunk(stream, bytes)` gets what arrives.
template <class OnChunk>
void drain(int out, int err, OnChunk on_chunk) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  char buffer[16384];
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        on_chunk(i, std::string_view(buffer, size_t(n)));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

void decode_status(int status, std::optional<int>& code, std::optional<int>& signal) {
  if (WIFEXITED(status)) code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) signal = WTERMSIG(status);
}

}  // namespace

Expected<ExecuteResult> execute_child(const std::string& program, const std::vector<std::string>& args,
                                      const ChildOptions& options) {
  KELT_TRY(child, start(program, args, options));
  ::close(child.in);
  ExecuteResult result;
  drain(child.out, child.err, [&](int stream, std::string_view bytes) {
    (stream == 0 ? result.stdout_text : result.stderr_text).append(bytes);
  });
  ::close(child.out);
  ::close(child.err);
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  decode_status(status, result.code, result.signal);
  result.stdout_text = to_utf8_lossy(result.stdout_text);
  result.stderr_text = to_utf8_lossy(result.stderr_text);
  return result;
}

struct ChildProcesses::Child {
  pid_t pid = -1;
  int stdin_fd = -1;
  std::mutex mutex;      // guards stdin_fd and exited
  bool exited = false;   // set before the pid is reaped, so a kill never reaches a reused pid
  std::atomic<bool> done{false};
  std::thread reader;
};

namespace {

// Splits a byte stream into lines; the last unterminated piece is flushed at the end.
class LineSplitter {
 public:
  template <class Emit>
  void feed(std::string_view bytes, Emit emit) {
    pending_.append(bytes);
    size_t start = 0;
    for (size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1)
      emit(to_utf8_lossy(std::string_view(pending_).substr(start, nl - start)));
    pending_.erase(0, start);
  }
  template <class Emit>
  void finish(Emit emit) {
    if (!pending_.empty()) emit(to_utf8_lossy(pending_));
    pending_.clear();
  }

 private:
  std::string pending_;
};

}  // namespace

Expected<int> ChildProcesses::spawn(const std::string& program, const std::vector<std::string>& args,
                                    const ChildOptions& options, ChildEventHandler on_event) {
  reap_finished();
  KELT_TRY(started, start(program, args, options));
  auto child = std::make_shared<Child>();
  child->pid = started.pid;
  child->stdin_fd = started.in;
  std::lock_guard lock(mutex_);
  children_[started.pid] = child;
  child->reader = std::thread([child, out = started.out, err = started.err, on_event = std::move(on_event)] {
    LineSplitter lines[2];
    const auto emit_for = [&](int stream) {
      return [&, stream](std::string line) {
        on_event({stream == 0 ? ChildEvent::Kind::Stdout : ChildEvent::Kind::Stderr, std::move(line), {}, {}});
      };
    };
    drain(out, err, [&](int stream, std::string_view bytes) { lines[stream].feed(bytes, emit_for(stream)); });
    lines[0].finish(emit_for(0));
    lines[1].finish(emit_for(1));
    ::close(out);
    ::close(err);
    siginfo_t info{};
    while (::waitid(P_PID, id_t(child->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    int status = 0;
    {
      std::lock_guard child_lock(child->mutex);
      child->exited = true;
      close_fd(child->stdin_fd);
      while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    ChildEvent terminated{ChildEvent::Kind::Terminated, {}, {}, {}};
    decode_status(status, terminated.code, terminated.signal);
    on_event(terminated);
    child->done = true;
  });
  return int(started.pid);
}

Expected<void> ChildProcesses::write_stdin(int pid, std::string_view bytes) {
  std::shared_ptr<Child> child;
  {
    std::lock_guard lock(mutex_);
    auto it = children_.find(pid);
    if (it != children_.end()) child = it->second;
  }
  if (!child) return fail("no running child process with pid " + std::to_string(pid));
  std::lock_guard child_lock(child->mutex);
  if (child->exited || child->stdin_fd < 0) return fail("child process " + std::to_string(pid) + " has ended");
  while (!bytes.empty()) {
    const ssize_t n = ::write(child->stdin_fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write to child process " + std::to_string(pid) + ": " + os_error_text(errno));
    }
    bytes.remove_prefix(size_t(n));
  }
  return {};
}

Expected<void> ChildProcesses::kill(int pid) {
  std::shared_ptr<Child> child;
  {
    std::lock_guard lock(mutex_);
    auto it = children_.find(pid);
    if (it != children_.end()) child = it->second;
  }
  if (!child) return fail("no running child process with pid " + std::to_string(pid));
  std::lock_guard child_lock(child->mutex);
  if (!child->exited) ::kill(-child->pid, SIGKILL);
  return {};
}

void ChildProcesses::kill_all() {
  std::vector<std::shared_ptr<Child>> all;
  {
    std::lock_guard lock(mutex_);
    for (auto& [pid, child] : children_) all.push_back(child);
  }
  for (auto& child : all) {
    std::lock_guard child_lock(child->mutex);
    if (!child->exited) ::kill(-child->pid, SIGKILL);
  }
}

size_t ChildProcesses::running() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& [pid, child] : children_) n += child->done ? 0 : 1;
  return n;
}

void ChildProcesses::reap_finished() {
  std::vector<std::shared_ptr<Child>> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = children_.begin(); it != children_.end();) {
      if (it->second->done) {
        finished.push_back(it->second);
        it = children_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& child : finished)
    if (child->reader.joinable()) child->reader.join();
}

ChildProcesses::~ChildProcesses() {
  kill_all();
  std::map<int, std::shared_ptr<Child>> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(children_);
  }
  for (auto& [pid, child] : all)
    if (child->reader.joinable()) child->reader.join();
}

}  // namespace kelt

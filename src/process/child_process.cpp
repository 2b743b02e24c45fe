/*
 * Starts programs with all three streams piped, and either collects their output whole or streams
 * it as line events. A streamed child is shared between the `children_` map, guarded by `mutex_`,
 * and its reader thread, which drains the outputs, waits for the exit, closes standard input,
 * sends Terminated and last of all sets `done`. Writes and kills look the child up under the map's
 * lock but act after releasing it, so a blocked write does not hold up other children. Finished
 * children stay in the map until the next spawn() or the destructor joins their threads.
 */
#include "process/child_process.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "common/os_error.h"
#include "common/utf8.h"
#include "process/captured_run.h"

namespace kelt {
namespace {

// Every child of the interface gets a process group of its own, so that a kill reaches whatever
// the shell started too.
SpawnOptions spawn_options(const ChildOptions& options) {
  SpawnOptions spawn;
  spawn.cwd = options.cwd;
  spawn.env = options.env;
  spawn.stdin_stream = spawn.stdout_stream = spawn.stderr_stream = StdStream::Pipe;
  spawn.grouping = Grouping::NewProcessGroup;
  return spawn;
}

std::vector<std::string> command_line(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::string start_failure(const std::string& program, const SpawnError& error) {
  if (error.making_pipes) return "cannot create pipes: " + error.text();
  return "cannot start " + program + ": " + error.text();
}

// Splits a byte stream into lines; the last unterminated piece is flushed at the end. With a
// limit, a line that grows past it is dropped (reported once) up to its newline.
class LineSplitter {
 public:
  explicit LineSplitter(size_t max_line = 0) : max_(max_line) {}
  // Emits the complete lines and keeps the rest for the next call. With a limit of 4, "abcdef" is
  // dropped and reported at once; a following "gh\nxy\n" ends the dropped line at its first
  // newline and emits only "xy".
  template <class Emit, class Overflow>
  void feed(std::string_view bytes, Emit emit, Overflow overflow) {
    pending_.append(bytes);
    size_t start = 0;
    for (size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
      if (skipping_)
        skipping_ = false;
      else if (max_ && nl - start > max_)
        overflow();  // the line passed the limit in the same read that ended it
      else
        emit(to_utf8_lossy(std::string_view(pending_).substr(start, nl - start)));
    }
    pending_.erase(0, start);
    // Still inside a dropped line: its bytes are thrown away, so an endless line cannot fill
    // memory.
    if (skipping_) {
      pending_.clear();
    } else if (max_ && pending_.size() > max_) {
      pending_.clear();
      skipping_ = true;
      overflow();
    }
  }
  template <class Emit>
  void finish(Emit emit) {
    if (!pending_.empty() && !skipping_) emit(to_utf8_lossy(pending_));
    pending_.clear();
  }

 private:
  size_t max_;
  // True from the moment an unfinished line is dropped until its newline arrives.
  bool skipping_ = false;
  // Raw bytes since the last newline; they are decoded only as whole lines, so a UTF-8 character
  // split between two reads stays intact.
  std::string pending_;
};

}  // namespace

// A program that ran and failed is still a value here; only a failed run is an error. The output
// is collected whole, so `max_line_bytes` has no effect.
Expected<ExecuteResult> execute_child(const std::string& program, const std::vector<std::string>& args,
                                      const ChildOptions& options) {
  auto run = run_captured(command_line(program, args), spawn_options(options));
  if (!run) return fail(start_failure(program, run.error()));
  return ExecuteResult{run->status, to_utf8_lossy(run->stdout_bytes), to_utf8_lossy(run->stderr_bytes)};
}

struct ChildProcesses::Child {
  explicit Child(RunningChild started) : process(std::move(started)) {}
  RunningChild process;  // kill() is safe from any thread; drain and wait belong to `reader`
  std::mutex stdin_mutex;  // guards writes to standard input against its close at the end
  // Guarded by `stdin_mutex`; tells write_stdin() that the descriptor is gone.
  bool exited = false;
  // Atomic because the reader sets it without holding `mutex_`, while running() and
  // reap_finished() read it.
  std::atomic<bool> done{false};
  std::thread reader;
};

Expected<int> ChildProcesses::spawn(const std::string& program, const std::vector<std::string>& args,
                                    const ChildOptions& options, ChildEventHandler on_event) {
  reap_finished();
  auto started = spawn_process(command_line(program, args), spawn_options(options));
  if (!started) return fail(start_failure(program, started.error()));
  auto child = std::make_shared<Child>(std::move(*started));
  const int pid = child->process.pid();
  // Held until `reader` is assigned, so that reap_finished() on another thread cannot meet a child
  // whose thread is not in place yet. The handler may already be called before the pid is
  // returned.
  std::lock_guard lock(mutex_);
  children_[pid] = child;
  child->reader = std::thread([child, on_event = std::move(on_event), max_line = options.max_line_bytes] {
    // One splitter for each stream, so that pieces of the two never join into one line.
    LineSplitter lines[2] = {LineSplitter(max_line), LineSplitter(max_line)};
    const auto emit_for = [&](OutputStream stream) {
      return [&, stream](std::string line) {
        on_event({stream == OutputStream::Stdout ? ChildEvent::Kind::Stdout : ChildEvent::Kind::Stderr,
                  std::move(line), {}, {}});
      };
    };
    child->process.drain([&](OutputStream stream, std::string_view bytes) {
      lines[int(stream)].feed(bytes, emit_for(stream), [&] {
        on_event({ChildEvent::Kind::Error, "line longer than " + std::to_string(max_line) + " bytes dropped", {}, {}});
      });
    });
    lines[0].finish(emit_for(OutputStream::Stdout));
    lines[1].finish(emit_for(OutputStream::Stderr));
    const ExitStatus status = child->process.wait();
    {
      // The close shares a lock with write_stdin(), which could otherwise write to a descriptor
      // number already reused for something else.
      std::lock_guard child_lock(child->stdin_mutex);
      child->exited = true;
      child->process.close_stdin();
    }
    on_event({ChildEvent::Kind::Terminated, {}, status.code, status.signal});
    // Set after the handler has returned, so running() still counts the child while Terminated is
    // being handled.
    child->done = true;
  });
  return pid;
}

// Blocks while the child's input pipe is full, and holds that child's `stdin_mutex` meanwhile.
Expected<void> ChildProcesses::write_stdin(int pid, std::string_view bytes) {
  std::shared_ptr<Child> child;
  {
    std::lock_guard lock(mutex_);
    auto it = children_.find(pid);
    if (it != children_.end()) child = it->second;
  }
  if (!child) return fail("no running child process with pid " + std::to_string(pid));
  std::lock_guard child_lock(child->stdin_mutex);
  const int fd = child->process.stdin_fd();
  if (child->exited || fd < 0) return fail("child process " + std::to_string(pid) + " has ended");
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write to child process " + std::to_string(pid) + ": " + os_error_text(errno));
    }
    // A write may take only part of the bytes, say 4096 of 10000; the loop goes on with the other
    // 5904.
    bytes.remove_prefix(size_t(n));
  }
  return {};
}

// Does not wait for the end, which the handler learns from Terminated. A child already reaped but
// still in the map gets no signal, and the call succeeds.
Expected<void> ChildProcesses::kill(int pid) {
  std::shared_ptr<Child> child;
  {
    std::lock_guard lock(mutex_);
    auto it = children_.find(pid);
    if (it != children_.end()) child = it->second;
  }
  if (!child) return fail("no running child process with pid " + std::to_string(pid));
  child->process.kill();
  return {};
}

void ChildProcesses::kill_all() {
  std::vector<std::shared_ptr<Child>> all;
  {
    std::lock_guard lock(mutex_);
    for (auto& [pid, child] : children_) all.push_back(child);
  }
  for (auto& child : all) child->process.kill();
}

size_t ChildProcesses::running() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& [pid, child] : children_) n += child->done ? 0 : 1;
  return n;
}

// Joins only threads whose `done` is set, which happens after their last handler call; a handler
// may therefore call spawn() without joining its own thread.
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

// Must not run inside a handler, because a reader thread cannot join itself.
ChildProcesses::~ChildProcesses() {
  kill_all();
  std::map<int, std::shared_ptr<Child>> all;
  {
    std::lock_guard lock(mutex_);
    // The map is emptied first and joined outside the lock: a handler still running may call a
    // method that takes `mutex_`, and would deadlock with a join made under it.
    all.swap(children_);
  }
  for (auto& [pid, child] : all)
    if (child->reader.joinable()) child->reader.join();
}

}  // namespace kelt

#pragma once
// The one way the host starts a program. Every launcher (captured runs, quiet runs, detached
// starts, the shell service's children) is a thin layer over spawn_process: no other code forks.
//
// Always, whatever the options: argv[0] is looked up on the host's PATH (no shell), the child
// starts with an empty signal mask and SIGPIPE at its default (the host ignores it for itself),
// and it inherits no descriptor but its standard streams.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelt {

// How a child ended. Neither code nor signal: its status could not be collected.
struct ExitStatus {
  std::optional<int> code;    // the exit status, when it exited
  std::optional<int> signal;  // the signal that ended it, when it was killed
  bool timed_out = false;     // killed by us because its time limit passed

  bool succeeded() const { return code == 0; }
  static ExitStatus from_wait_status(int status);
};

enum class StdStream { Null, Pipe };  // /dev/null, or a pipe to us
enum class Grouping {
  Inherit,          // stays in our process group
  NewProcessGroup,  // a group of its own: a kill reaches whatever it started too
  NewSession,       // a session of its own: detached from our terminal and our group
};

struct SpawnOptions {
  std::string cwd;                                       // empty: our own folder
  std::vector<std::pair<std::string, std::string>> env;  // added to, or replacing entries of, ours
  StdStream stdin_stream = StdStream::Null;
  StdStream stdout_stream = StdStream::Null;
  StdStream stderr_stream = StdStream::Null;
  Grouping grouping = Grouping::Inherit;
  // Past it the child is killed (its whole group, when it has one of its own) by drain() or
  // wait(), whichever is waiting then; a child left running has none.
  std::optional<std::chrono::milliseconds> time_limit;
};

struct SpawnError {
  bool making_pipes = false;  // our end could not be prepared; else the program could not start
  int error = 0;              // the errno value
  std::string text() const;   // the operating system's description ("No such file or directory")
};

enum class OutputStream { Stdout, Stderr };
using OutputSink = std::function<void(OutputStream, std::string_view)>;

// A started child. Dropping one that was neither waited for nor left running kills and reaps it.
// kill() may be called from any thread while another one drains or waits; the rest is for one
// thread at a time.
class RunningChild {
 public:
  RunningChild(RunningChild&&) noexcept;
  RunningChild& operator=(RunningChild&&) noexcept;
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;
  ~RunningChild();

  pid_t pid() const { return pid_; }
  int stdin_fd() const { return stdin_; }  // -1 unless standard input is piped
  void close_stdin();

  // Reads the piped outputs until both end, each piece to `sink` as it arrives; both together, so
  // that a child filling one pipe while we block on the other cannot stall. Gives up on the pipes
  // shortly after a time-limit kill (something outside the group may hold them). Returns 0, or
  // the errno of a failed poll.
  int drain(const OutputSink& sink);
  // Waits for the end (or the time limit) and collects the status.
  ExitStatus wait();
  // SIGKILL to the child's group when it has its own, else to the child; never to a reaped pid.
  void kill();
  // Nobody here waits: a quiet thread collects the exit, so no zombie stays behind.
  void leave_running() &&;

 private:
  friend std::expected<RunningChild, SpawnError> spawn_process(const std::vector<std::string>&,
                                                               const SpawnOptions&);
  RunningChild() = default;
  void expire();
  bool wait_until_exit_or_deadline();

  struct Reaping;
  pid_t pid_ = -1;
  bool own_group_ = false;
  int stdin_ = -1, stdout_ = -1, stderr_ = -1;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool timed_out_ = false;
  std::unique_ptr<Reaping> reaping_;
};

std::expected<RunningChild, SpawnError> spawn_process(const std::vector<std::string>& argv,
                                                      const SpawnOptions& options);

// Our environment with `overrides` added or replacing same-named entries, overrides last and in order.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& overrides);

}  // namespace kelt

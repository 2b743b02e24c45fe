#pragma once
// Child processes started for the interface: streamed output line by line, standard input,
// kill, and run-to-completion. No policy here: which programs may start is the caller's rule.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "process/spawn.h"

namespace kelt {

struct ChildOptions {
  std::string cwd;                                         // empty: the host's current folder
  std::vector<std::pair<std::string, std::string>> env;    // added to (or replacing in) the host's
  size_t max_line_bytes = 0;  // 0: unbounded; else longer output lines are dropped with an Error event
};

struct ChildEvent {
  enum class Kind { Stdout, Stderr, Terminated, Error };
  Kind kind;
  std::string text;           // a line (without its newline) for Stdout/Stderr, the message for Error
  std::optional<int> code;    // Terminated: exit status, when the child exited
  std::optional<int> signal;  // Terminated: the signal that ended it
};

// Called on the child's own reader thread, in order: every output line, then Terminated.
using ChildEventHandler = std::function<void(const ChildEvent&)>;

struct ExecuteResult {
  ExitStatus status;
  std::string stdout_text;  // lossy UTF-8
  std::string stderr_text;
};

// Runs `program` (looked up in PATH) to completion in its own process group and collects its output.
Expected<ExecuteResult> execute_child(const std::string& program, const std::vector<std::string>& args,
                                      const ChildOptions& options);

class ChildProcesses {
 public:
  ChildProcesses() = default;
  ChildProcesses(const ChildProcesses&) = delete;
  ChildProcesses& operator=(const ChildProcesses&) = delete;
  ~ChildProcesses();  // kills every child still running and waits for their reader threads

  // Starts `program` (looked up in PATH) in its own process group; returns its pid.
  Expected<int> spawn(const std::string& program, const std::vector<std::string>& args,
                      const ChildOptions& options, ChildEventHandler on_event);
  Expected<void> write_stdin(int pid, std::string_view bytes);
  // Kills the child and everything it started (its process group).
  Expected<void> kill(int pid);
  void kill_all();
  size_t running() const;

 private:
  struct Child;
  void reap_finished();
  mutable std::mutex mutex_;
  std::map<int, std::shared_ptr<Child>> children_;
};

}  // namespace kelt

#pragma once
// Command lines run through the shell, for tests that compare against other tools (git, rg).
#include <stdio.h>
#include <sys/wait.h>

#include <initializer_list>
#include <optional>
#include <string>

namespace kelt::test {

struct Finished {
  int status = -1;  // the exit status; -1 when it could not start or was killed
  std::string out;  // its standard output
  bool ok() const { return status == 0; }
};

inline Finished run_command(const std::string& command_line) {
  Finished done;
  FILE* pipe = ::popen(command_line.c_str(), "r");
  if (!pipe) return done;
  char buffer[65536];
  size_t n;
  while ((n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) done.out.append(buffer, n);
  const int wait_status = ::pclose(pipe);
  if (wait_status != -1 && WIFEXITED(wait_status)) done.status = WEXITSTATUS(wait_status);
  return done;
}

// The standard output of a command that must succeed; nothing when it exited otherwise
// (a missing tool exits 127), so ASSERT_TRUE(run_capture(...)) fails with the tool.
inline std::optional<std::string> run_capture(const std::string& command_line) {
  Finished done = run_command(command_line);
  if (!done.ok()) return std::nullopt;
  return std::move(done.out);
}

}  // namespace kelt::test

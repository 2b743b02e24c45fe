#pragma once
// Capture: a program run to completion with both outputs collected, over spawn_process.
#include <string>
#include <vector>

#include "process/spawn.h"

namespace kelt {

struct CapturedRun {
  ExitStatus status;
  std::string stdout_bytes;  // raw bytes, as the program wrote them
  std::string stderr_bytes;
};

// Runs argv (argv[0] looked up on PATH, no shell) with `options`, its two outputs piped to us and
// collected separately (a piped standard input is closed at once: the program reads its end), and
// waits for the end, or for the time limit when the options give one. The error says why the
// program could not be started (including a working folder it cannot enter).
std::expected<CapturedRun, SpawnError> run_captured(const std::vector<std::string>& argv, SpawnOptions options = {});

}  // namespace kelt

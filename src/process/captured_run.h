#pragma once
#include <string>
#include <vector>

#include "common/result.h"

namespace kelt {

// How a program that ran to completion ended, with its raw output bytes.
struct FinishedProgram {
  bool exited_normally = false;  // false: ended by a signal
  int exit_status = 0;           // meaningful only when exited_normally
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// Runs argv[0] (looked up on PATH) with the remaining elements as its arguments, no shell, in
// `cwd` ("" = our own folder), with our environment, empty standard input and both outputs
// captured separately. Waits for the end without a time limit. The error is the operating
// system's reason when the program cannot be started (including a `cwd` it cannot enter).
Expected<FinishedProgram> run_to_completion(const std::vector<std::string>& argv, const std::string& cwd);

}  // namespace kelt

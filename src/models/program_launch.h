#pragma once
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace kelt {

// Runs argv[0] (looked up on PATH) with its standard streams on /dev/null and waits for it.
// Fails, with the operating system's text, only when the program cannot be started; its exit
// status is the value.
Expected<int> run_program(const std::vector<std::string>& argv);

// Starts argv[0] (looked up on PATH) in a session of its own, standard streams on /dev/null,
// with `environment` entries added to (or replacing those of) ours, and does not wait: the
// program is handed to init, so no zombie is left behind. Fails only when it cannot be started.
Expected<void> start_detached(const std::vector<std::string>& argv,
                              const std::vector<std::pair<std::string, std::string>>& environment);

}  // namespace kelt

#pragma once
// Quiet runs and detached starts, over spawn_process. Standard streams on /dev/null in both: the
// program's output must never mix with ours.
#include <string>
#include <utility>
#include <vector>

#include "process/spawn.h"

namespace kelt {

// Runs argv (argv[0] looked up on PATH) and waits for it. Fails only when it cannot be started;
// how it ended is the value.
std::expected<ExitStatus, SpawnError> run_quietly(const std::vector<std::string>& argv);

// Starts argv (argv[0] looked up on PATH) in a session of its own, with `env` added to (or
// replacing entries of) our environment, and does not wait: it outlives us if it must, and a
// quiet thread collects its exit meanwhile, so no zombie stays behind. Fails only when it cannot
// be started.
std::expected<void, SpawnError> start_detached(const std::vector<std::string>& argv,
                                               const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace kelt

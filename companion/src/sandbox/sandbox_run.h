#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "options.h"

namespace companion {

struct SandboxOutcome {
  bool success = false;  // the command exited with status 0
  std::string output;    // standard output and error in arrival order, valid UTF-8
  bool started = true;   // false: the runner itself could not start; `output` says why
};

// The sandbox's program and its arguments for running `command` with /bin/sh inside
// `project` (a real, confined folder): bubblewrap, or Docker for `container_name`.
std::vector<std::string> bubblewrap_argv(const std::string& project, const std::string& command);
std::vector<std::string> docker_argv(const SandboxSettings& settings, const std::string& container_name,
                                     const std::string& project, const std::string& command);

// Runs `argv` with both outputs collected up to the settings' cap (then the run is stopped and
// the output ends with a marker) and kills its whole tree at the time limit. `on_stop` runs
// when we stop it early (a container that the client's death does not end).
SandboxOutcome run_confined(const std::vector<std::string>& argv, const SandboxSettings& settings,
                            const std::function<void()>& on_stop = {});

// Kills a sandbox container: the client's death does not end it.
void stop_container(const std::string& name);

// Whether a Docker daemon answers; the reason when it does not.
std::optional<std::string> docker_problem();

}  // namespace companion

/*
 * Wraps spawn_process for programs whose output is not wanted, either waiting for the exit status
 * or letting the child go.
 */
#include "process/launch.h"

namespace kelt {

std::expected<ExitStatus, SpawnError> run_quietly(const std::vector<std::string>& argv) {
  auto child = spawn_process(argv, {});
  if (!child) return std::unexpected(child.error());
  return child->wait();
}

std::expected<void, SpawnError> start_detached(const std::vector<std::string>& argv,
                                               const std::vector<std::pair<std::string, std::string>>& env) {
  SpawnOptions options;
  options.env = env;
  options.grouping = Grouping::NewSession;
  auto child = spawn_process(argv, options);
  if (!child) return std::unexpected(child.error());
  // Gives up ownership; otherwise the RunningChild destructor would kill the new session's process
  // group on return.
  std::move(*child).leave_running();
  return {};
}

}  // namespace kelt

/*
 * Answers both runner commands with a fixed failure; runner.cpp defines the same functions, so a
 * program can link only one.
 */
#include "process/runner.h"

namespace kelt {
Result run_shell_command(const std::string&, const std::string&) { return fail("run_shell_command: not available yet"); }
Result run_git_command(const std::string&, const std::vector<std::string>&) { return fail("run_git_command: not available yet"); }
}  // namespace kelt

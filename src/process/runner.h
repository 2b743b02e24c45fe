/*
 * Declares two commands that each take a folder to run in and answer with a Result.
 */
#pragma once
#include <string>
#include <vector>

#include "common/result.h"

namespace kelt {

Result run_shell_command(const std::string& command, const std::string& cwd);
Result run_git_command(const std::string& path, const std::vector<std::string>& args);

}  // namespace kelt

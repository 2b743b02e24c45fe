#pragma once
#include <optional>
#include <string>

namespace kelt {

// The user's home folder: $HOME when it is an absolute path, otherwise the account's entry in the
// password database; nothing when neither gives one. Callers pick their own last resort.
std::optional<std::string> home_folder();

// The same rule with $HOME's value given (nullptr for unset), for code that reads its environment
// through its own accessor.
std::optional<std::string> home_folder(const char* home_variable);

}  // namespace kelt

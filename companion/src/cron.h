#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace companion {

// Checks a five-field cron schedule (minute hour day-of-month month day-of-week; lists,
// ranges, steps, "*", month and weekday names). Answers the user-facing reason it is
// refused, or nothing when it is valid.
std::optional<std::string> cron_problem(std::string_view expression);

}  // namespace companion

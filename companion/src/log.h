#pragma once
#include <string_view>

namespace companion {

// One line on the service log (standard error), stamped with the UTC time. Never pass a
// password, token or one-time code here.
void log_line(std::string_view text);

}  // namespace companion

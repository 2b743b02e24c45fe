#pragma once
// Usage figures are kept per UTC day, named "YYYY-MM-DD" so that text order is day order.
#include <string>

#include "utc_time.h"

namespace companion {

inline constexpr long long kDayMs = 86'400'000;

inline std::string utc_day(long long epoch_ms) { return utc_text(epoch_ms, "%Y-%m-%d"); }

}  // namespace companion

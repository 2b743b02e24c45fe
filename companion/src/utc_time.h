#pragma once
#include <string>

namespace companion {

long long now_ms();
// Epoch milliseconds as ISO-8601 UTC with milliseconds, e.g. 2026-12-16T08:00:00.000Z.
std::string iso_time(long long epoch_ms);
// Epoch milliseconds through strftime's `pattern`, in UTC.
std::string utc_text(long long epoch_ms, const char* pattern);

}  // namespace companion

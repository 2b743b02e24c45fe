/*
 * Reads the system clock as epoch milliseconds and turns such values into UTC text, with iso_time
 * adding the milliseconds that strftime has no field for.
 */
#include "utc_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace companion {

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string utc_text(long long epoch_ms, const char* pattern) {
  const std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[96];
  // strftime returns 0 when the result does not fit the buffer, and the caller then gets an empty
  // string.
  const size_t n = std::strftime(text, sizeof text, pattern, &parts);
  return std::string(text, n);
}

std::string iso_time(long long epoch_ms) {
  char millis[8];
  // Zero padding keeps the fraction right: 1005 ms ends in "01.005Z".
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(epoch_ms % 1000));
  return utc_text(epoch_ms, "%Y-%m-%dT%H:%M:%S") + millis;
}

}  // namespace companion

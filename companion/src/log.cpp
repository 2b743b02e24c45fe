/*
 * Writes time-stamped lines to standard error, under a mutex so that lines from several threads do
 * not mix.
 */
#include "log.h"

#include "utc_time.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace companion {

void log_line(std::string_view text) {
  static std::mutex mutex;
  const std::string line = iso_time(now_ms()) + " " + std::string(text) + "\n";
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace companion

/*
 * Answers the zone name and the next time of a schedule for showing and storing. Both follow the
 * scheduler's zone when there is one, and otherwise fall back to the machine's local zone.
 */
#include "scheduler/task_times.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "scheduler/scheduler.h"

namespace companion {
namespace {

// Tries TZ, then the link /etc/localtime, then /etc/timezone, and ends with "UTC".
std::string local_zone_name() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    // TZ may start with a colon or hold a path: ":/usr/share/zoneinfo/Europe/Madrid" gives
    // "Europe/Madrid", as 9 is the length of "zoneinfo/".
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    const auto zoneinfo = name.find("zoneinfo/");
    return zoneinfo == std::string::npos ? name : name.substr(zoneinfo + 9);
  }
  std::error_code error;
  const auto target = std::filesystem::read_symlink("/etc/localtime", error).string();
  if (const auto zoneinfo = target.find("zoneinfo/"); !error && zoneinfo != std::string::npos)
    return target.substr(zoneinfo + 9);
  std::ifstream file("/etc/timezone");
  std::string name;
  if (std::getline(file, name) && !name.empty()) return name;
  return "UTC";
}

}  // namespace

std::string schedule_zone_name(Services& services) {
  if (services.scheduler && services.scheduler->zone() == CronZone::utc) return "UTC";
  // Looked up once per process, so a changed system zone shows only after a restart.
  static const std::string name = local_zone_name();
  return name;
}

SqlValue next_run_value(Services& services, const CronSchedule& schedule) {
  std::optional<std::int64_t> next;
  if (services.scheduler) {
    next = services.scheduler->next_run_ms(schedule);
  } else if (auto at = next_cron_time(schedule, SystemClock().now_ms() / 1000, CronZone::local)) {
    next = *at * 1000;
  }
  return next ? SqlValue(*next) : SqlValue(nullptr);
}

}  // namespace companion

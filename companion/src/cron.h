#pragma once
// Five-field cron schedules (minute hour day-of-month month day-of-week; lists, ranges,
// steps, "*", month and weekday names): one parser for checking them and for their times.
#include <bitset>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace companion {

struct CronSchedule {
  std::bitset<60> minutes;
  std::bitset<24> hours;
  std::bitset<32> days;      // 1..31
  std::bitset<13> months;    // 1..12
  std::bitset<7> weekdays;   // 0 = Sunday; 7 is read as 0
  // Whether the field leaves some values out. When both day fields do, a day matches either
  // of them (classic cron); otherwise it must match both.
  bool days_restricted = false;
  bool weekdays_restricted = false;

  bool matches_day(int day, int month, int weekday) const;
};

// The schedule, or the user-facing reason it is refused (also when it can never fire).
std::expected<CronSchedule, std::string> parse_cron(std::string_view expression);

// The reason `expression` is refused, or nothing when it is a schedule that fires.
std::optional<std::string> cron_problem(std::string_view expression);

// Wall clock the schedule is read in: the service's own time zone, or UTC.
enum class CronZone { local, utc };

// The first time the schedule fires strictly after `after_seconds` (Unix seconds), or nothing
// within the next 30 years. A local time skipped by a daylight-saving change does not fire; a
// repeated hour fires once, at its first occurrence.
std::optional<std::int64_t> next_cron_time(const CronSchedule& schedule, std::int64_t after_seconds, CronZone zone);

}  // namespace companion

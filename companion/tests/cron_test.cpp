// Cron schedules against the case table the interface's tests read too, and in a local time
// zone across daylight-saving changes.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <fstream>

#include "common/json.h"
#include "cron.h"

namespace companion {
namespace {

using kelt::Json;

// timegm reads the fields as UTC whatever TZ says; mktime would shift the results once the
// daylight-saving test sets a local zone.
std::int64_t utc_seconds(const std::string& iso) {
  tm fields{};
  EXPECT_NE(strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%SZ", &fields), nullptr) << iso;
  return timegm(&fields);
}

std::string utc_text(std::int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  tm fields{};
  gmtime_r(&t, &fields);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
  return text;
}

Json cron_cases() {
  std::ifstream file(KELT_CRON_CASES);
  return Json::parse(file);
}

TEST(Cron, EveryCaseOfTheSharedTable) {
  const Json table = cron_cases();
  ASSERT_EQ(table["timeZone"], "UTC");
  const auto start = utc_seconds(table["start"]);
  for (const auto& c : table["cases"]) {
    const std::string expression = c["expression"];
    const auto schedule = parse_cron(expression);
    ASSERT_EQ(schedule.has_value(), c["valid"].get<bool>()) << '"' << expression << '"';
    // The two entry points have to agree: cron_problem reports something exactly when parse_cron
    // refuses the expression.
    EXPECT_EQ(cron_problem(expression).has_value(), !c["valid"].get<bool>()) << expression;
    if (!schedule) {
      EXPECT_FALSE(schedule.error().empty());
      // The word "nunca" must appear in the error only for the expressions that the table marks as
      // never firing, which sets them apart from other refusals.
      EXPECT_EQ(schedule.error().find("nunca") != std::string::npos, c["never"].get<bool>())
          << expression << ": " << schedule.error();
      continue;
    }
    std::int64_t after = start;
    std::vector<std::string> times;
    // Each time found becomes the next starting point, so the search has to return a time strictly
    // later than the one given.
    for (int i = 0; i < 3; ++i) {
      const auto next = next_cron_time(*schedule, after, CronZone::utc);
      ASSERT_TRUE(next) << expression;
      times.push_back(utc_text(*next));
      after = *next;
    }
    EXPECT_EQ(Json(times), c["next"]) << expression << " (" << c["why"].get<std::string>() << ")";
  }
}

TEST(Cron, LocalTimeAcrossDaylightSavingChanges) {
  // TZ belongs to the whole process and tzset makes the change take effect, so both are undone at
  // the end for the tests that follow.
  setenv("TZ", "Europe/Madrid", 1);
  tzset();
  struct Case {
    const char* expression;
    const char* after;  // UTC
    std::vector<std::string> next;  // UTC
    const char* why;
  };
  // In the first row 02:30 CET on the 28th is 01:30Z, the 29th is skipped, and 02:30 CEST on the
  // 30th is 00:30Z. In the last row 00:30Z is 02:30 CEST; 01:00Z and 01:30Z are the repeated 02:00
  // and 02:30 and are passed over, so the next time is 02:00Z, 03:00 CET.
  const std::vector<Case> table = {
      // 29 March 2026: 02:00 CET jumps to 03:00 CEST, so 02:30 does not exist that day.
      {"30 2 * * *", "2026-03-28T00:00:00Z", {"2026-03-28T01:30:00Z", "2026-03-30T00:30:00Z", "2026-03-31T00:30:00Z"},
       "the skipped local time does not fire"},
      // 25 October 2026: 03:00 CEST goes back to 02:00 CET, so 02:30 happens twice.
      {"30 2 * * *", "2026-10-24T12:00:00Z", {"2026-10-25T00:30:00Z", "2026-10-26T01:30:00Z", "2026-10-27T01:30:00Z"},
       "the repeated hour fires once, at its first occurrence"},
      {"0 9 * * *", "2026-03-28T12:00:00Z", {"2026-03-29T07:00:00Z", "2026-03-30T07:00:00Z", "2026-03-31T07:00:00Z"},
       "09:00 local follows the new offset"},
      {"*/30 * * * *", "2026-10-25T00:15:00Z", {"2026-10-25T00:30:00Z", "2026-10-25T02:00:00Z", "2026-10-25T02:30:00Z"},
       "the repeated 02:00 and 02:30 already fired in summer time: next is 03:00 CET"},
  };
  for (const auto& c : table) {
    const auto schedule = parse_cron(c.expression);
    ASSERT_TRUE(schedule) << c.expression;
    std::int64_t after = utc_seconds(c.after);
    std::vector<std::string> times;
    for (size_t i = 0; i < c.next.size(); ++i) {
      const auto next = next_cron_time(*schedule, after, CronZone::local);
      ASSERT_TRUE(next) << c.expression;
      times.push_back(utc_text(*next));
      after = *next;
    }
    EXPECT_EQ(times, c.next) << c.expression << ": " << c.why;
  }
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace companion

/*
 * Turns a cron expression into sets of allowed values and searches the calendar for the next
 * moment that fits them. parse_cron splits the text into fields, and each goes through
 * field_values, item_values and value_of, which collect its values in a 64-bit set. The sets are
 * then narrowed into a CronSchedule, which is refused if no date could match. next_cron_time walks
 * forward day by day in wall-clock terms, asks matches_day, and converts fitting hours and minutes
 * to an instant with instant_of. The functions share no changing state of their own.
 */
#include "cron.h"

#include <time.h>

#include <array>
#include <charconv>
#include <sstream>
#include <vector>

namespace companion {
namespace {

struct Field {
  const char* name;
  int low;
  int high;
  std::array<const char*, 12> names;  // names[i] stands for low + i; empty when none
};

// parse_cron pairs these with the words of the expression by position, so the order matters. The
// weekday field runs to 7 because Sunday may be written as 0 or 7.
constexpr std::array<Field, 5> kFields = {{
    {"minuto", 0, 59, {}},
    {"hora", 0, 23, {}},
    {"día del mes", 1, 31, {}},
    {"mes", 1, 12, {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}},
    {"día de la semana", 0, 7, {"sun", "mon", "tue", "wed", "thu", "fri", "sat"}},
}};

// Values 0..63 a field takes.
using Values = std::bitset<64>;

// Succeeds only when the whole text is one integer that fits an int: "" and "5x" are refused. A
// minus sign gets through here, so callers check the range.
std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> value_of(std::string_view text, const Field& field) {
  if (const auto value = number(text)) {
    if (*value >= field.low && *value <= field.high) return value;
    return std::nullopt;
  }
  if (text.size() != 3) return std::nullopt;
  // Unused slots in names are null, which ends the search early; for fields without names it never
  // starts.
  for (size_t i = 0; i < field.names.size() && field.names[i]; ++i) {
    bool same = true;
    // Setting bit 0x20 lower-cases ASCII letters, so "MON" matches "mon".
    for (size_t k = 0; k < 3; ++k) same = same && (static_cast<char>(text[k] | 0x20) == field.names[i][k]);
    // In the month field "mar" is at index 2, giving 1 + 2 = 3.
    if (same) return field.low + static_cast<int>(i);
  }
  return std::nullopt;
}

// "*", "a", "a-b", each optionally "/step"; "a/step" runs from a to the field's end.
std::optional<Values> item_values(std::string_view item, const Field& field) {
  std::string_view base = item;
  int step = 1;
  const auto slash = item.find('/');
  if (slash != std::string_view::npos) {
    base = item.substr(0, slash);
    const auto parsed = number(item.substr(slash + 1));
    // A step of zero would never end the loop below, and the upper bound keeps v + step far from
    // overflow.
    if (!parsed || *parsed < 1 || *parsed > field.high) return std::nullopt;
    step = *parsed;
  }
  int from = field.low;
  int to = field.high;
  if (base != "*") {
    if (const auto dash = base.find('-'); dash != std::string_view::npos) {
      const auto first = value_of(base.substr(0, dash), field);
      const auto last = value_of(base.substr(dash + 1), field);
      // Ranges do not wrap: "fri-mon" is 5 to 1 and is refused.
      if (!first || !last || *first > *last) return std::nullopt;
      from = *first;
      to = *last;
    } else {
      const auto single = value_of(base, field);
      if (!single) return std::nullopt;
      from = *single;
      // For minutes, "10" means just 10, while "10/20" runs on to 59 and gives 10, 30 and 50.
      to = slash == std::string_view::npos ? *single : field.high;
    }
  }
  Values values;
  // "1-10/4" sets 1, 5 and 9. No field goes above 59, so the index stays within the 64 bits.
  for (int v = from; v <= to; v += step) values.set(static_cast<size_t>(v));
  return values;
}

std::optional<Values> field_values(std::string_view text, const Field& field) {
  Values values;
  size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    const auto item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // An empty item is refused, which rules out "1,,2" and a trailing comma.
    const auto some = item.empty() ? std::nullopt : item_values(item, field);
    if (!some) return std::nullopt;
    values |= *some;
    if (comma == std::string_view::npos) return values;
    start = comma + 1;
  }
}

// Bits from N upwards are dropped silently, so a value stored there must be moved beforehand, as
// parse_cron does with weekday 7.
template <size_t N>
std::bitset<N> first_bits(const Values& values) {
  std::bitset<N> bits;
  for (size_t i = 0; i < N; ++i) bits[i] = values[i];
  return bits;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[static_cast<size_t>(month - 1)];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day at the end of the year. For 1970-01-01
  // this gives year 1969, era 4, year of era 369 and day of year 306; the sum 584388 + 135080 -
  // 719468 is 0.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted by 399 first to round down.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * static_cast<unsigned>(m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  int year, month, day, hour, minute;
  bool operator==(const Civil&) const = default;
};

Civil civil_of(std::int64_t seconds, CronZone zone) {
  const time_t t = static_cast<time_t>(seconds);
  tm fields{};
  if (zone == CronZone::utc) {
    gmtime_r(&t, &fields);
  } else {
    localtime_r(&t, &fields);
  }
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min};
}

// The earliest instant showing `civil` on the wall clock, or nothing when the clock skips it.
std::optional<std::int64_t> instant_of(const Civil& civil, CronZone zone) {
  if (zone == CronZone::utc) {
    return days_from_civil(civil.year, civil.month, civil.day) * 86400 + civil.hour * 3600 + civil.minute * 60;
  }
  std::optional<std::int64_t> earliest;
  // Tries the wall time as standard and as daylight time, since a repeated hour has an instant for
  // each.
  for (int dst : {0, 1}) {
    tm fields{};
    fields.tm_year = civil.year - 1900;
    fields.tm_mon = civil.month - 1;
    fields.tm_mday = civil.day;
    fields.tm_hour = civil.hour;
    fields.tm_min = civil.minute;
    fields.tm_isdst = dst;
    const time_t t = mktime(&fields);
    // mktime shifts a time the clock skips, or one given the wrong dst flag, to a different wall
    // time; converting back and comparing exposes that.
    if (t == static_cast<time_t>(-1) || civil_of(t, zone) != civil) continue;
    if (!earliest || t < *earliest) earliest = t;
  }
  return earliest;
}

bool ever_fires(const CronSchedule& schedule) {
  // With both day fields restricted, a weekday match is enough, and each month contains all seven
  // weekdays.
  if (schedule.days_restricted && schedule.weekdays_restricted) return true;
  for (int month = 1; month <= 12; ++month) {
    if (!schedule.months[static_cast<size_t>(month)]) continue;
    // 2000 is a leap year, so 29 February counts as possible while "0 0 30 2 *" finds no day.
    for (int day = 1; day <= days_in_month(2000, month); ++day)
      if (schedule.days[static_cast<size_t>(day)]) return true;
  }
  return false;
}

}  // namespace

bool CronSchedule::matches_day(int day, int month, int weekday) const {
  if (!months[static_cast<size_t>(month)]) return false;
  const bool by_day = days[static_cast<size_t>(day)];
  const bool by_weekday = weekdays[static_cast<size_t>(weekday)];
  // "0 0 13 * 5" fires on the 13th and also on Fridays. An unrestricted field has all its bits
  // set, so the && leaves the decision to the other one.
  return days_restricted && weekdays_restricted ? by_day || by_weekday : by_day && by_weekday;
}

std::expected<CronSchedule, std::string> parse_cron(std::string_view expression) {
  std::vector<std::string> parts;
  std::istringstream words{std::string(expression)};
  for (std::string word; words >> word;) parts.push_back(word);
  if (parts.size() != kFields.size()) {
    return std::unexpected(
        "La expresión cron debe tener cinco campos (minuto hora día-del-mes mes día-de-la-semana), "
        "por ejemplo \"0 9 * * *\".");
  }
  std::array<Values, 5> values;
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto& field = kFields[i];
    const auto parsed = field_values(parts[i], field);
    if (!parsed) {
      return std::unexpected("Campo " + std::string(field.name) + " no válido en la expresión cron: \"" + parts[i] +
                             "\" (admite " + std::to_string(field.low) + "-" + std::to_string(field.high) +
                             ", listas, rangos y pasos).");
    }
    values[i] = *parsed;
  }
  // Must precede first_bits<7>, which cuts off bit 7: "5-7" becomes 0, 5 and 6.
  if (values[4][7]) values[4].set(0);
  CronSchedule schedule;
  schedule.minutes = first_bits<60>(values[0]);
  schedule.hours = first_bits<24>(values[1]);
  schedule.days = first_bits<32>(values[2]);
  schedule.months = first_bits<13>(values[3]);
  schedule.weekdays = first_bits<7>(values[4]);
  schedule.days_restricted = (schedule.days >> 1).count() != 31;
  schedule.weekdays_restricted = !schedule.weekdays.all();
  if (!ever_fires(schedule)) {
    return std::unexpected("La expresión cron \"" + std::string(expression) +
                           "\" nunca se ejecutaría: ninguno de sus meses tiene ese día.");
  }
  return schedule;
}

std::optional<std::string> cron_problem(std::string_view expression) {
  auto schedule = parse_cron(expression);
  if (schedule) return std::nullopt;
  return std::move(schedule.error());
}

std::optional<std::int64_t> next_cron_time(const CronSchedule& schedule, std::int64_t after_seconds, CronZone zone) {
  const Civil start = civil_of(after_seconds, zone);
  // Advances together with date and yields the weekday: 0 gives (0 + 11) % 7 = 4, a Thursday. The
  // 11 is 4 + 7, which keeps the sum positive for days before 1970.
  std::int64_t day_number = days_from_civil(start.year, start.month, start.day);
  Civil date = start;
  // The bound ends the search; it leaves room for 29 February, which can be eight years away
  // around 2100.
  for (int i = 0; i < 366 * 30; ++i, ++day_number) {
    if (i > 0) {
      date.day += 1;
      if (date.day > days_in_month(date.year, date.month)) {
        date.day = 1;
        if (++date.month > 12) {
          date.month = 1;
          ++date.year;
        }
      }
    }
    // 1970-01-01 was a Thursday.
    const int weekday = static_cast<int>(((day_number % 7) + 11) % 7);
    if (!schedule.matches_day(date.day, date.month, weekday)) continue;
    // On the first day the search starts at the current hour, and within that hour at the current
    // minute; later days start at 00:00.
    for (int hour = i == 0 ? start.hour : 0; hour < 24; ++hour) {
      if (!schedule.hours[static_cast<size_t>(hour)]) continue;
      for (int minute = i == 0 && hour == start.hour ? start.minute : 0; minute < 60; ++minute) {
        if (!schedule.minutes[static_cast<size_t>(minute)]) continue;
        const auto at = instant_of({date.year, date.month, date.day, hour, minute}, zone);
        // The starting minute is tried too, so this test makes the result strictly later: from
        // 09:00:00, a daily 09:00 schedule gives the next day.
        if (at && *at > after_seconds) return at;
      }
    }
  }
  return std::nullopt;
}

}  // namespace companion

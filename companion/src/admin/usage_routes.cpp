// The administrator's usage figures: requests per endpoint and day, and the model tokens
// each account spent per provider.
#include <algorithm>
#include <charconv>
#include <vector>

#include "admin/request_counts.h"
#include "admin/usage_days.h"
#include "owned_records.h"
#include "routes.h"
#include "sessions.h"

namespace companion {
namespace {

constexpr std::int64_t kDefaultDays = 30;
// The refusal text in `days_param` spells out 366, so the two must change together.
constexpr std::int64_t kMaxDays = 366;

// The inner join leaves out usage whose user has no row in `users`, and the totals in
// `token_stats` leave it out as well because they are summed from these rows. The day comparison
// works on text, which the YYYY-MM-DD form allows.
constexpr const char* kTokenTotals =
    "SELECT t.user_id AS user_id, u.email AS email, t.provider AS provider, SUM(t.requests) AS requests, "
    "SUM(t.tokens_in) AS tokens_in, SUM(t.tokens_out) AS tokens_out, SUM(t.estimated_requests) AS estimated_requests "
    "FROM token_usage t JOIN users u ON u.id = t.user_id WHERE t.day >= ? GROUP BY t.user_id, u.email, t.provider "
    "ORDER BY SUM(t.tokens_in) + SUM(t.tokens_out) DESC, t.user_id, t.provider";

// Only a missing parameter falls back to the default; one that is present but empty fails to parse
// and is refused with 400.
Step<std::int64_t> days_param(const http::Request& request) {
  if (!request.params.contains("days")) return kDefaultDays;
  const std::string text = request.get_param_value("days");
  std::int64_t days = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), days);
  // `from_chars` stops at the first character it cannot use, so the `end` test is what refuses
  // "7x". A number too large for 64 bits is reported through `problem`.
  if (problem != std::errc() || end != text.data() + text.size() || days < 1 || days > kMaxDays) {
    return std::unexpected(error_reply(400, "El parámetro \"days\" debe ser un número entero entre 1 y 366."));
  }
  return days;
}

// The first of the last `days` UTC days, today being the last.
std::string first_day(std::int64_t days) { return utc_day(now_ms() - (days - 1) * kDayMs); }

kelt::Json counts_json(const EndpointCounts& counts) {
  return {{"requests", counts.requests}, {"clientErrors", counts.client_errors}, {"serverErrors", counts.server_errors}};
}

// The session check comes first, so a caller who fails it learns nothing about the parameters and
// causes no read of the counts.
Reply analytics(Services& services, RequestCounts& request_counts, const http::Request& request) {
  COMPANION_TRY(session, authenticate_ceo(services, request));
  COMPANION_TRY(days, days_param(request));
  // The range includes today: 1 day starts today, and 7 days start six days back.
  COMPANION_TRY(table, request_counts.since(first_day(days)));
  // These pointers lead into `table`, which must stay alive and unchanged until the rows are
  // built.
  std::vector<const CountTable::value_type*> lines;
  for (const auto& line : table) lines.push_back(&line);
  // The map runs from the oldest day and by name, while the reply wants the newest day first and
  // the busiest endpoint first within it. The name breaks ties, so equal counts come out in the
  // same order each time.
  std::sort(lines.begin(), lines.end(), [](const auto* a, const auto* b) {
    const auto& [a_day, a_endpoint] = a->first;
    const auto& [b_day, b_endpoint] = b->first;
    if (a_day != b_day) return a_day > b_day;
    if (a->second.requests != b->second.requests) return a->second.requests > b->second.requests;
    return a_endpoint < b_endpoint;
  });
  kelt::Json rows = kelt::Json::array();
  EndpointCounts totals;
  for (const auto* line : lines) {
    kelt::Json row = {{"day", line->first.first}, {"endpoint", line->first.second}};
    row.update(counts_json(line->second));
    rows.push_back(std::move(row));
    // Totals grow from the same lines that are sent, so they match the sum of the rows.
    totals.add(line->second);
  }
  return json_reply(200, {{"days", days}, {"rows", std::move(rows)}, {"totals", counts_json(totals)}});
}

Reply token_stats(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate_ceo(services, request));
  COMPANION_TRY(days, days_param(request));
  return with_connection(services, [&](Connection& db) -> Reply {
    COMPANION_TRY(found, db.query(kTokenTotals, {first_day(days)}));
    kelt::Json rows = kelt::Json::array();
    std::int64_t requests = 0, tokens_in = 0, tokens_out = 0, estimated = 0;
    for (const auto& row : found) {
      // The id is sent as text, which spares clients that read JSON numbers as doubles from
      // rounding a large 64-bit value.
      rows.push_back({{"userId", std::to_string(row.integer("user_id"))},
                      {"email", row.text("email")},
                      {"provider", row.text("provider")},
                      {"requests", row.integer("requests")},
                      {"tokensIn", row.integer("tokens_in")},
                      {"tokensOut", row.integer("tokens_out")},
                      {"estimatedRequests", row.integer("estimated_requests")}});
      requests += row.integer("requests");
      tokens_in += row.integer("tokens_in");
      tokens_out += row.integer("tokens_out");
      estimated += row.integer("estimated_requests");
    }
    const kelt::Json totals = {
        {"requests", requests}, {"tokensIn", tokens_in}, {"tokensOut", tokens_out}, {"estimatedRequests", estimated}};
    return json_reply(200, {{"days", days}, {"rows", std::move(rows)}, {"totals", totals}});
  });
}

}  // namespace

// The handlers keep references to `services` and `request_counts`, so both must outlive the
// server's use of these routes.
void add_usage_routes(http::Server& server, Services& services, RequestCounts& request_counts) {
  server.Get("/api/analytics", endpoint([&](const auto& r) { return analytics(services, request_counts, r); }));
  server.Get("/api/ceo/token-stats", endpoint([&](const auto& r) { return token_stats(services, r); }));
}

}  // namespace companion

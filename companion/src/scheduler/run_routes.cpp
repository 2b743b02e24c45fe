// GET /api/tasks/{id}/runs: what a scheduled task's runs did, newest first, for its owner only.
#include <charconv>

#include "routes.h"
#include "sessions.h"
#include "owned_records.h"
#include "utc_time.h"

namespace companion {
namespace {

constexpr int kDefaultRuns = 20;
constexpr int kMostRuns = 50;

kelt::Json run_json(const Row& row) {
  kelt::Json run{{"_id", row.text("id")},
                 {"taskId", row.text("task_id")},
                 {"scheduledFor", iso_time(row.integer("scheduled_for"))},
                 {"startedAt", iso_time(row.integer("started_at"))},
                 {"finishedAt", nullptr},
                 {"status", row.text("status")},
                 {"output", row.text("output")},
                 {"outputTruncated", row.integer("output_truncated") != 0},
                 {"tokensUsed", nullptr},
                 {"catchUp", row.integer("catch_up") != 0},
                 {"error", row.text("error")}};
  // Both fields stay null until their column has a value, so a client can tell an unfinished run
  // or an unknown token count from a real zero.
  if (!row.is_null("finished_at")) run["finishedAt"] = iso_time(row.integer("finished_at"));
  if (!row.is_null("tokens_used")) run["tokensUsed"] = row.integer("tokens_used");
  return run;
}

// Only an absent limit gets the default; an empty or malformed one is refused, and a value above
// the maximum is not lowered to it.
Step<int> runs_limit(const http::Request& request) {
  if (!request.params.contains("limit")) return kDefaultRuns;
  const std::string text = request.get_param_value("limit");
  int limit = 0;
  // from_chars stops quietly at the first character that is not part of the number, hence the
  // check on `end`: "20x" yields 20 but stops before the x and is refused. A number too large for
  // int comes back as an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || limit < 1 || limit > kMostRuns)
    return std::unexpected(error_reply(400, "\"limit\" debe ser un número de 1 a " + std::to_string(kMostRuns) + "."));
  return limit;
}

Reply list_runs(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(limit, runs_limit(request));
  const std::string task_id = request.matches[1];
  return with_connection(services, [&](Connection& db) -> Reply {
    // The runs query below filters by task alone, so this check is what keeps users apart. Another
    // user's task gives the same 404 as one that does not exist, which avoids revealing that it
    // does.
    COMPANION_TRY(owned, as_step(db.query("SELECT id FROM tasks WHERE id = ? AND user_id = ?", {task_id, session.user.id})));
    if (owned.empty()) return error_reply(404, "Tarea no encontrada.");
    // rowid settles the order of runs that share a start time, so the list does not shuffle
    // between requests.
    COMPANION_TRY(rows, as_step(db.query("SELECT * FROM task_runs WHERE task_id = ? ORDER BY started_at DESC, rowid DESC LIMIT ?",
                                         {task_id, std::int64_t{limit}})));
    kelt::Json runs = kelt::Json::array();
    for (const auto& row : rows) runs.push_back(run_json(row));
    return json_reply(200, std::move(runs));
  });
}

}  // namespace

void add_task_run_routes(http::Server& server, Services& services) {
  // The group takes a single path segment and reaches list_runs() as matches[1].
  server.Get(R"(/api/tasks/([^/]+)/runs)", endpoint([&](const auto& r) { return list_runs(services, r); }));
}

}  // namespace companion

// The editor's suggestion telemetry, and the context derived from it: what the user turned
// down lately, so that the assistant stops offering it again.
#include <regex>
#include <set>

#include "owned_records.h"
#include "plain_text.h"
#include "routes.h"
#include "sessions.h"

namespace companion {
namespace {

constexpr size_t kMaxSuggestionChars = 4000;
constexpr size_t kMaxContextNameChars = 500;
constexpr size_t kMaxModelChars = 200;
constexpr size_t kMaxTimestampChars = 40;
constexpr size_t kMaxPathChars = 1000;
constexpr size_t kMaxProjectContextChars = 200 * 1000;
// Rows kept per user. Older ones are deleted with each insert, so the table grows with the number
// of users and not with use.
constexpr std::int64_t kMaxEventsPerUser = 1000;
constexpr size_t kListedRejections = 8;
constexpr size_t kListedSuggestionChars = 200;
constexpr size_t kMaxLoopContextChars = 2000;
// A suggestion text may take 4 bytes a character, and escaping more.
constexpr size_t kMaxTelemetryBodyBytes = 64 * 1024;

// Checks the shape, not the calendar. A date alone is enough, but a time needs a zone:
// "2026-01-31T09:30Z" matches and "2026-01-31T09:30" does not.
bool iso_8601(const std::string& text) {
  static const std::regex kPattern(
      R"(\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}(:?\d{2})?)?)?)");
  return std::regex_match(text, kPattern);
}

Reply record_telemetry(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  const auto action = body.find("action");
  // The word is stored as sent, and loop_context selects rows by the exact text 'rejected', so
  // other spellings must not get in.
  if (action == body.end() || !action->is_string() || (*action != "accepted" && *action != "rejected")) {
    return error_reply(400, "El campo \"action\" debe ser \"accepted\" o \"rejected\".");
  }
  COMPANION_TRY(text, optional_text(body, "text", kMaxSuggestionChars));
  COMPANION_TRY(context, optional_text(body, "context", kMaxContextNameChars));
  COMPANION_TRY(model, optional_text(body, "model", kMaxModelChars));
  COMPANION_TRY(timestamp, optional_text(body, "timestamp", kMaxTimestampChars));
  // The client's time may be empty; created_at takes the server's clock in any case.
  if (!timestamp.empty() && !iso_8601(timestamp)) {
    return error_reply(400, "El campo \"timestamp\" debe ser una fecha ISO 8601, p. ej. 2026-01-31T09:30:00.000Z.");
  }
  return in_write_transaction(services, [&](Connection& db) -> Reply {
    COMPANION_CHECK(db.run("INSERT INTO loop_telemetry (user_id, action, text, context, model, client_time, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)",
                           {session.user.id, action->get<std::string>(), text, context, model, timestamp, now_ms()}));
    // Keeps the user's newest 1000 rows. OFFSET 1000 from the newest lands on the 1001st, and that
    // row and the older ones go. With 1000 rows or fewer the subquery is NULL, the comparison is
    // not true, and nothing is deleted.
    COMPANION_CHECK(db.run("DELETE FROM loop_telemetry WHERE user_id = ? AND id <= (SELECT id FROM loop_telemetry "
                           "WHERE user_id = ? ORDER BY id DESC LIMIT 1 OFFSET ?)",
                           {session.user.id, session.user.id, kMaxEventsPerUser}));
    return json_reply(201, {{"message", "Registro guardado."}});
  });
}

// Rejections for the file on show come first, then the others, newest first in both groups.
// Without a current file the compared value is NULL, where IS NOT DISTINCT FROM still gives true
// or false and = would give NULL.
Reply loop_context(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  // The interface sends the file it shows and a summary of the project; rejections are not kept
  // per project, so the summary is only checked.
  COMPANION_TRY(file, optional_text(body, "currentFile", kMaxPathChars));
  COMPANION_TRY(project, optional_text(body, "projectContext", kMaxProjectContextChars));
  (void)project;

  // Taken after the body checks, so a refused body does not occupy a connection here.
  COMPANION_TRY(lease, services.db.connection());
  // More rows than are listed, so that repeats of one rejection do not crowd out the rest.
  COMPANION_TRY(rows, lease->query("SELECT context, text FROM loop_telemetry WHERE user_id = ? AND action = 'rejected' "
                                   "ORDER BY context IS NOT DISTINCT FROM ? DESC, id DESC LIMIT 64",
                                   {session.user.id, file.empty() ? SqlValue(nullptr) : SqlValue(file)}));
  std::vector<std::string> lines;
  // Remembers finished lines while the vector keeps the query's order. Two texts that differ only
  // after the cut at 200 characters count as one.
  std::set<std::string> listed;
  for (const auto& row : rows) {
    // Counts distinct lines, not rows, so repeats do not use up the eight places.
    if (lines.size() == kListedRejections) break;
    const std::string where = one_line(row.text("context"));
    const std::string line = "- Rechazado (" + (where.empty() ? std::string("sin archivo") : where) +
                             "): " + cut_chars(one_line(row.text("text")), kListedSuggestionChars);
    if (listed.insert(line).second) lines.push_back(line);
  }
  // Returns before the heading is added, so the assistant does not get a heading with nothing
  // under it.
  if (lines.empty()) return json_reply(200, {{"context", ""}});
  lines.insert(lines.begin(), "Sugerencias que el usuario rechazó hace poco (no las repitas):");
  // The total needs its own limit: eight texts of 200 characters plus their file names can exceed
  // 2000.
  return json_reply(200, {{"context", lines_within(lines, kMaxLoopContextChars)}});
}

}  // namespace

void add_loop_routes(http::Server& server, Services& services) {
  // The lambda holds services by reference, so that object has to outlive the server.
  server.Post("/api/loop/telemetry", endpoint([&](const auto& r) { return record_telemetry(services, r); }),
              kMaxTelemetryBodyBytes);
  // 200,000 characters at up to four UTF-8 bytes make 800,000 bytes; the other 4096 leave room for
  // the rest of the body.
  server.Post("/api/loop/context", endpoint([&](const auto& r) { return loop_context(services, r); }),
              kMaxProjectContextChars * 4 + 4096);
}

}  // namespace companion

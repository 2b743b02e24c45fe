// Scheduled-task records ("autonomous employees"); the scheduler runs them.
#include "cron.h"
#include "owned_records.h"
#include "routes.h"
#include "scheduler/scheduler.h"
#include "scheduler/task_times.h"
#include "secrets.h"
#include "sessions.h"

namespace companion {
namespace {

// A description may run to 100 000 bytes, escaped.
constexpr size_t kMaxTaskBodyBytes = 256 * 1024;

// The lookup asks for the id and the owner together, so a task of another user gives the same
// empty result as one that does not exist. Its parameters go in that order, id first.
const OwnedRecords kTasks{
    .select_one = "SELECT id, name, description, cron_expression, agent_type, status, created_at, next_run_at FROM tasks "
                  "WHERE id = ? AND user_id = ?",
    .not_found = "Tarea no encontrada."};

// Reads its columns by name, so the row must come from a SELECT that names them all. That holds
// for kTasks.select_one and for the query in list_tasks; a column added here has to be added to
// both.
kelt::Json task_json(Services& services, const Row& row) {
  kelt::Json task{{"_id", row.text("id")},
                    {"name", row.text("name")},
                    {"description", row.text("description")},
                    {"cronExpression", row.text("cron_expression")},
                    {"agentType", row.text("agent_type")},
                    {"status", row.text("status")},
                    {"createdAt", iso_time(row.integer("created_at"))},
                    {"timeZone", schedule_zone_name(services)},
                    {"nextRunAt", nullptr}};
  // A task without a planned run keeps the JSON null set above, so the key is present in the
  // answer either way.
  if (!row.is_null("next_run_at")) task["nextRunAt"] = iso_time(row.integer("next_run_at"));
  return task;
}

// The scheduler pointer may be null; the task is then stored without anyone being woken.
void wake_scheduler(Services& services) {
  if (services.scheduler) services.scheduler->wake();
}

Reply list_tasks(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  // Tasks created in the same millisecond have equal created_at, so rowid settles their order and
  // the list does not shuffle between calls.
  return list_owned(services, session.user.id,
                    "SELECT id, name, description, cron_expression, agent_type, status, created_at, next_run_at FROM tasks "
                    "WHERE user_id = ? ORDER BY created_at, rowid",
                    [&services](const Row& row) { return task_json(services, row); });
}

Reply create_task(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(name, required_text(body, "name", 200));
  COMPANION_TRY(description, required_text(body, "description", 100000));
  COMPANION_TRY(cron_expression, required_text(body, "cronExpression", 200));
  COMPANION_TRY(agent_type, required_text(body, "agentType", 100));
  // The expression is parsed before the write transaction opens, so a bad one is answered with 400
  // and never holds the writer. The parsed schedule is then used again for the first next_run_at.
  const auto schedule = parse_cron(cron_expression);
  if (!schedule) return error_reply(400, schedule.error());

  const std::string id = random_hex(12);
  Reply reply = in_write_transaction(services, [&](Connection& db) -> Reply {
    COMPANION_CHECK(db.run("INSERT INTO tasks (id, user_id, name, description, cron_expression, agent_type, status, "
                           "created_at, next_run_at) VALUES (?, ?, ?, ?, ?, ?, 'active', ?, ?)",
                           {id, session.user.id, name, description, cron_expression, agent_type, now_ms(),
                            next_run_value(services, *schedule)}));
    // The answer is built from the stored row and not from the request, so the client sees the
    // values as the database holds them.
    COMPANION_TRY(task, kTasks.reread(db, id, session.user.id, "new task vanished"));
    return json_reply(201, task_json(services, task));
  });
  // Waking waits until the transaction has returned, since the scheduler could otherwise look
  // before the row is there to be seen. A reply of 400 or above means there is nothing new to
  // plan.
  if (reply.status < 400) wake_scheduler(services);
  return reply;
}

// The client names the status it wants instead of asking for a flip, so a repeated request ends in
// the same state: a second "active" finds the task active and keeps its next time.
Reply toggle_task(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(status, required_text(body, "status", 20));
  if (status != "active" && status != "paused") return error_reply(400, "El estado debe ser \"active\" o \"paused\".");
  const std::string id = request.matches[1];
  Reply reply = in_write_transaction(services, [&](Connection& db) -> Reply {
    // The old row is read inside the same transaction as the update, so the status and next time
    // that decide the new plan cannot change in between.
    COMPANION_TRY(before, kTasks.find(db, id, session.user.id));
    // Resuming plans from now on; a task already active keeps its next time; a paused one has none.
    SqlValue next = nullptr;
    if (status == "active") {
      // Both conditions are needed to keep the stored time. An active task whose next_run_at is
      // null goes on to the cron branch and is planned afresh; if its expression does not parse,
      // next stays null.
      if (before.text("status") == "active" && !before.is_null("next_run_at")) {
        next = before.integer("next_run_at");
      } else if (const auto schedule = parse_cron(before.text("cron_expression"))) {
        next = next_run_value(services, *schedule);
      }
    }
    COMPANION_CHECK(kTasks.require_changed(db.run("UPDATE tasks SET status = ?, next_run_at = ? WHERE id = ? AND user_id = ?",
                                                  {status, next, id, session.user.id})));
    COMPANION_TRY(task, kTasks.reread(db, id, session.user.id, "toggled task vanished"));
    return json_reply(200, task_json(services, task));
  });
  if (reply.status < 400) wake_scheduler(services);
  return reply;
}

Reply delete_task(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  const std::string id = request.matches[1];
  Reply reply = in_write_transaction(services, [&](Connection& db) -> Reply {
    // There is no lookup before the delete: the row count handed to require_changed is the one
    // sign that the task existed and belonged to this user.
    COMPANION_CHECK(kTasks.require_changed(db.run("DELETE FROM tasks WHERE id = ? AND user_id = ?", {id, session.user.id})));
    return message_reply("Tarea eliminada.");
  });
  // The scheduler is told after the transaction has returned, and just on success, so a failed
  // delete leaves its knowledge of the task alone.
  if (reply.status < 400 && services.scheduler) services.scheduler->forget(id);
  return reply;
}

}  // namespace

void add_task_routes(http::Server& server, Services& services) {
  server.Get("/api/tasks", endpoint([&](const auto& r) { return list_tasks(services, r); }));
  // The larger body limit is given to this route alone. JSON writes a quote or a newline as two
  // bytes, so a description of 100 000 of them takes 200 000, which fits in the 262 144 allowed.
  server.Post("/api/tasks", endpoint([&](const auto& r) { return create_task(services, r); }), kMaxTaskBodyBytes);
  server.Put(R"(/api/tasks/([^/]+)/toggle)", endpoint([&](const auto& r) { return toggle_task(services, r); }));
  server.Delete(R"(/api/tasks/([^/]+))", endpoint([&](const auto& r) { return delete_task(services, r); }));
}

}  // namespace companion

// Scheduled-task records ("autonomous employees"). Running them is not this file's job.
#include "cron.h"
#include "owned_records.h"
#include "routes.h"
#include "secrets.h"
#include "sessions.h"

namespace companion {
namespace {

// A description may run to 100 000 bytes, escaped.
constexpr size_t kMaxTaskBodyBytes = 256 * 1024;

const OwnedRecords kTasks{
    .select_one = "SELECT id, name, description, cron_expression, agent_type, status, created_at FROM tasks "
                  "WHERE id = ? AND user_id = ?",
    .not_found = "Tarea no encontrada."};

kelt::Json task_json(const Row& row) {
  return kelt::Json{{"_id", row.text("id")},
                    {"name", row.text("name")},
                    {"description", row.text("description")},
                    {"cronExpression", row.text("cron_expression")},
                    {"agentType", row.text("agent_type")},
                    {"status", row.text("status")},
                    {"createdAt", iso_time(row.integer("created_at"))}};
}

Reply list_tasks(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  return list_owned(services, session.user.id,
                    "SELECT id, name, description, cron_expression, agent_type, status, created_at FROM tasks "
                    "WHERE user_id = ? ORDER BY created_at, rowid",
                    task_json);
}

Reply create_task(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(name, required_text(body, "name", 200));
  COMPANION_TRY(description, required_text(body, "description", 100000));
  COMPANION_TRY(cron_expression, required_text(body, "cronExpression", 200));
  COMPANION_TRY(agent_type, required_text(body, "agentType", 100));
  if (auto problem = cron_problem(cron_expression)) return error_reply(400, *problem);

  const std::string id = random_hex(12);
  return in_write_transaction(services, [&](Connection& db) -> Reply {
    COMPANION_CHECK(db.run("INSERT INTO tasks (id, user_id, name, description, cron_expression, agent_type, status, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, 'active', ?)",
                           {id, session.user.id, name, description, cron_expression, agent_type, now_ms()}));
    COMPANION_TRY(task, kTasks.reread(db, id, session.user.id, "new task vanished"));
    return json_reply(201, task_json(task));
  });
}

Reply toggle_task(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(status, required_text(body, "status", 20));
  if (status != "active" && status != "paused") return error_reply(400, "El estado debe ser \"active\" o \"paused\".");
  const std::string id = request.matches[1];
  return in_write_transaction(services, [&](Connection& db) -> Reply {
    COMPANION_CHECK(kTasks.require_changed(
        db.run("UPDATE tasks SET status = ? WHERE id = ? AND user_id = ?", {status, id, session.user.id})));
    COMPANION_TRY(task, kTasks.reread(db, id, session.user.id, "toggled task vanished"));
    return json_reply(200, task_json(task));
  });
}

Reply delete_task(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  return in_write_transaction(services, [&](Connection& db) -> Reply {
    COMPANION_CHECK(kTasks.require_changed(
        db.run("DELETE FROM tasks WHERE id = ? AND user_id = ?", {std::string(request.matches[1]), session.user.id})));
    return message_reply("Tarea eliminada.");
  });
}

}  // namespace

void add_task_routes(http::Server& server, Services& services) {
  server.Get("/api/tasks", endpoint([&](const auto& r) { return list_tasks(services, r); }));
  server.Post("/api/tasks", endpoint([&](const auto& r) { return create_task(services, r); }), kMaxTaskBodyBytes);
  server.Put(R"(/api/tasks/([^/]+)/toggle)", endpoint([&](const auto& r) { return toggle_task(services, r); }));
  server.Delete(R"(/api/tasks/([^/]+))", endpoint([&](const auto& r) { return delete_task(services, r); }));
}

}  // namespace companion

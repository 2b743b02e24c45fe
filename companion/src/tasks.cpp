// Scheduled-task records ("autonomous employees"). Running them is not this file's job.
#include "cron.h"
#include "routes.h"
#include "secrets.h"
#include "sessions.h"

namespace companion {
namespace {

// A description may run to 100 000 bytes, escaped.
constexpr size_t kMaxTaskBodyBytes = 256 * 1024;

const char* const kTaskNotFound = "Tarea no encontrada.";
const std::string kSelectTask =
    "SELECT id, name, description, cron_expression, agent_type, status, created_at FROM tasks "
    "WHERE id = ? AND user_id = ?";

kelt::Json task_json(const Row& row) {
  return kelt::Json{{"_id", row.text(0)},
                    {"name", row.text(1)},
                    {"description", row.text(2)},
                    {"cronExpression", row.text(3)},
                    {"agentType", row.text(4)},
                    {"status", row.text(5)},
                    {"createdAt", iso_time(row.integer(6))}};
}

Reply list_tasks(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  auto lease = services.db.connection();
  if (!lease) return internal_error(lease.error());
  auto rows = (*lease)->query(
      "SELECT id, name, description, cron_expression, agent_type, status, created_at FROM tasks "
      "WHERE user_id = ? ORDER BY created_at, rowid",
      {session.user.id});
  if (!rows) return internal_error(rows.error());
  kelt::Json tasks = kelt::Json::array();
  for (const auto& row : *rows) tasks.push_back(task_json(row));
  return json_reply(200, std::move(tasks));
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
  auto tx = WriteTransaction::begin(services.db);
  if (!tx) return internal_error(tx.error());
  auto& db = (*tx)->connection();
  auto inserted = db.run(
      "INSERT INTO tasks (id, user_id, name, description, cron_expression, agent_type, status, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, 'active', ?)",
      {id, session.user.id, name, description, cron_expression, agent_type, now_ms()});
  if (!inserted) return internal_error(inserted.error());
  auto rows = db.query(kSelectTask, {id, session.user.id});
  if (!rows || rows->empty()) return internal_error(rows ? "new task vanished" : rows.error());
  if (auto committed = (*tx)->commit(); !committed) return internal_error(committed.error());
  return json_reply(201, task_json(rows->front()));
}

Reply toggle_task(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(status, required_text(body, "status", 20));
  if (status != "active" && status != "paused") return error_reply(400, "El estado debe ser \"active\" o \"paused\".");
  const std::string id = request.matches[1];
  auto tx = WriteTransaction::begin(services.db);
  if (!tx) return internal_error(tx.error());
  auto& db = (*tx)->connection();
  auto changed = db.run("UPDATE tasks SET status = ? WHERE id = ? AND user_id = ?", {status, id, session.user.id});
  if (!changed) return internal_error(changed.error());
  if (*changed == 0) return error_reply(404, kTaskNotFound);
  auto rows = db.query(kSelectTask, {id, session.user.id});
  if (!rows || rows->empty()) return internal_error(rows ? "toggled task vanished" : rows.error());
  if (auto committed = (*tx)->commit(); !committed) return internal_error(committed.error());
  return json_reply(200, task_json(rows->front()));
}

Reply delete_task(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  auto tx = WriteTransaction::begin(services.db);
  if (!tx) return internal_error(tx.error());
  auto removed = (*tx)->connection().run("DELETE FROM tasks WHERE id = ? AND user_id = ?", {std::string(request.matches[1]), session.user.id});
  if (!removed) return internal_error(removed.error());
  if (*removed == 0) return error_reply(404, kTaskNotFound);
  if (auto committed = (*tx)->commit(); !committed) return internal_error(committed.error());
  return message_reply("Tarea eliminada.");
}

}  // namespace

void add_task_routes(http::Server& server, Services& services) {
  server.Get("/api/tasks", endpoint([&](const auto& r) { return list_tasks(services, r); }));
  server.Post("/api/tasks", endpoint([&](const auto& r) { return create_task(services, r); }), kMaxTaskBodyBytes);
  server.Put(R"(/api/tasks/([^/]+)/toggle)", endpoint([&](const auto& r) { return toggle_task(services, r); }));
  server.Delete(R"(/api/tasks/([^/]+))", endpoint([&](const auto& r) { return delete_task(services, r); }));
}

}  // namespace companion

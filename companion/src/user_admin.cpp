// The administrator's view of the accounts: the list, and who else administers the service.
#include <charconv>

#include "log.h"
#include "owned_records.h"
#include "routes.h"
#include "sessions.h"

namespace companion {
namespace {

constexpr const char* kUserNotFound = "Usuario no encontrado.";
// Ends without a WHERE or ORDER BY, so callers append their own clause and must start it with a
// space.
const std::string kAdminColumns =
    "SELECT id, email, role, verified, first_name, last_name, pseudonym, created_at, last_login_at FROM users";

// Expects a row selected with kAdminColumns. The id goes out as a string, and an account that has
// not logged in yet gets null for lastLoginAt, not a date in 1970.
kelt::Json admin_user_json(const Row& row) {
  return {{"_id", std::to_string(row.integer("id"))},
          {"email", row.text("email")},
          {"role", row.text("role")},
          {"verified", row.integer("verified") != 0},
          {"firstName", row.text("first_name")},
          {"lastName", row.text("last_name")},
          {"pseudonym", row.text("pseudonym")},
          {"createdAt", iso_time(row.integer("created_at"))},
          {"lastLoginAt", row.is_null("last_login_at") ? kelt::Json() : kelt::Json(iso_time(row.integer("last_login_at")))}};
}

// Accepts a positive decimal number that fills the whole text. "12" gives 12; "12x" stops before
// the end, "abc" and "+5" do not parse, a number beyond 64 bits reports out of range, and "0" or
// "-3" fails the last test. Each of these gives an empty optional.
std::optional<std::int64_t> user_id(const std::string& text) {
  std::int64_t id = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (problem != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
  return id;
}

Reply list_users(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate_ceo(services, request));
  return with_connection(services, [&](Connection& db) -> Reply {
    COMPANION_TRY(rows, db.query(kAdminColumns + " ORDER BY id"));
    kelt::Json users = kelt::Json::array();
    for (const auto& row : rows) users.push_back(admin_user_json(row));
    return json_reply(200, std::move(users));
  });
}

Reply change_role(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate_ceo(services, request));
  COMPANION_TRY(body, json_object_body(request));
  const auto given = body.find("role");
  // The order of the tests matters: the iterator may be dereferenced only once it is known not to
  // be end(), and the type is settled before the value is compared.
  if (given == body.end() || !given->is_string() || (*given != "CEO" && *given != "USER")) {
    return error_reply(400, "El campo \"role\" debe ser \"CEO\" o \"USER\".");
  }
  const std::string role = *given;
  const auto id = user_id(request.matches[1]);
  // An id that cannot be read is answered like an unknown user, so the caller sees one kind of
  // 404.
  if (!id) return error_reply(404, kUserNotFound);

  // One write transaction at a time, so two administrators demoting each other at once
  // cannot both pass the check below.
  return in_write_transaction(services, [&](Connection& db) -> Reply {
    COMPANION_TRY(found, db.query(kAdminColumns + " WHERE id = ?", {*id}));
    if (found.empty()) return error_reply(404, kUserNotFound);
    // The count is needed just when a CEO loses the role. It leaves out the account being changed
    // and ignores unverified CEOs. With verified CEOs 1 and 2, demoting 1 counts one other and
    // goes through; demoting 2 afterwards counts none and gets 409.
    if (found.front().text("role") == "CEO" && role == "USER") {
      COMPANION_TRY(others, db.query("SELECT COUNT(*) AS others FROM users WHERE role = 'CEO' AND verified = 1 AND id <> ?",
                                     {*id}));
      if (others.front().integer("others") == 0) {
        return error_reply(409, "No se puede quitar el rol de administrador al último CEO: el servicio debe conservar "
                                "al menos uno. Nombra antes a otro CEO.");
      }
    }
    // Giving a user the role they already have still runs the update and answers 200; the
    // comparison further down keeps such a request out of the log.
    COMPANION_CHECK(db.run("UPDATE users SET role = ? WHERE id = ?", {role, *id}));
    COMPANION_TRY(updated, db.query(kAdminColumns + " WHERE id = ?", {*id}));
    if (updated.empty()) return internal_error("user vanished during a role change");
    if (found.front().text("role") != role) {
      log_line("user " + std::to_string(*id) + " is now " + role + " (by user " + std::to_string(session.user.id) + ")");
    }
    return json_reply(200, admin_user_json(updated.front()));
  });
}

}  // namespace

void add_user_admin_routes(http::Server& server, Services& services) {
  server.Get("/api/users", endpoint([&](const auto& r) { return list_users(services, r); }));
  server.Put(R"(/api/users/([^/]+)/role)", endpoint([&](const auto& r) { return change_role(services, r); }));
}

}  // namespace companion

#include "sessions.h"

#include <algorithm>

namespace companion {
namespace {

const char* const kUnauthorized = "Sesión no válida o caducada. Inicia sesión de nuevo.";

bool is_token_shape(std::string_view token) {
  return token.size() == 64 && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

User user_from_row(const Row& row, size_t first) {
  User user;
  user.id = row.integer(first);
  user.email = row.text(first + 1);
  user.email_key = row.text(first + 2);
  user.role = row.text(first + 3);
  user.first_name = row.text(first + 4);
  user.last_name = row.text(first + 5);
  user.pseudonym = row.text(first + 6);
  return user;
}

kelt::Json user_json(const User& user) {
  return kelt::Json{{"email", user.email},
                    {"role", user.role},
                    {"firstName", user.first_name},
                    {"lastName", user.last_name},
                    {"pseudonym", user.pseudonym}};
}

Step<Session> authenticate(Services& services, const http::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  constexpr std::string_view scheme = "Bearer ";
  if (header.size() <= scheme.size() || !std::equal(scheme.begin(), scheme.end(), header.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
      })) {
    return std::unexpected(error_reply(401, kUnauthorized));
  }
  const std::string token = header.substr(scheme.size());
  if (!is_token_shape(token)) return std::unexpected(error_reply(401, kUnauthorized));
  auto lease = services.db.connection();
  if (!lease) return std::unexpected(internal_error(lease.error()));
  Session session;
  session.token_hash = sha256_hex(token);
  auto rows = (*lease)->query(
      "SELECT u.id, u.email, u.email_key, u.role, u.first_name, u.last_name, u.pseudonym "
      "FROM sessions s JOIN users u ON u.id = s.user_id WHERE s.token_hash = ? AND s.expires_at > ?",
      {session.token_hash, now_ms()});
  if (!rows) return std::unexpected(internal_error(rows.error()));
  if (rows->empty()) return std::unexpected(error_reply(401, kUnauthorized));
  session.user = user_from_row(rows->front());
  return session;
}

kelt::Expected<std::string> open_session(Connection& connection, std::int64_t user_id) {
  std::string token = random_hex(32);
  const auto now = now_ms();
  KELT_TRY(expired, connection.run("DELETE FROM sessions WHERE user_id = ? AND expires_at <= ?", {user_id, now}));
  (void)expired;
  KELT_TRY(inserted, connection.run("INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)",
                                    {sha256_hex(token), user_id, now, now + kSessionLifetimeMs}));
  (void)inserted;
  return token;
}

}  // namespace companion

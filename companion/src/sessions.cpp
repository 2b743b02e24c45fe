/*
 * Turns the bearer token of a request into the account behind it. authenticate() checks the header
 * and the token's shape, hashes the token and looks the hash up; authenticate_ceo() adds a role
 * check on top. The Session carries the hash and not the token. A missing, malformed or unknown
 * token gets the same 401 text, while database errors pass through as their own answers.
 */
#include "sessions.h"

#include <algorithm>

namespace companion {
namespace {

const char* const kUnauthorized = "Sesión no válida o caducada. Inicia sesión de nuevo.";

// Upper-case digits are refused: the hash is taken over the text, so another spelling would give
// another hash.
bool is_token_shape(std::string_view token) {
  return token.size() == 64 && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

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
  // The size test also keeps std::equal from reading past a short header. "bearer " in any letter
  // case is accepted; a second space stays in the token and fails the shape test.
  if (header.size() <= scheme.size() || !std::equal(scheme.begin(), scheme.end(), header.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
      })) {
    return std::unexpected(error_reply(401, kUnauthorized));
  }
  const std::string token = header.substr(scheme.size());
  if (!is_token_shape(token)) return std::unexpected(error_reply(401, kUnauthorized));
  // A connection is taken only once the token looks right, so malformed ones never occupy one.
  auto lease = as_step(services.db.connection());
  if (!lease) return std::unexpected(std::move(lease.error()));
  Session session;
  session.token_hash = sha256_hex(token);
  auto user = as_step(user_store::find_session_user(**lease, session.token_hash));
  if (!user) return std::unexpected(std::move(user.error()));
  if (!*user) return std::unexpected(error_reply(401, kUnauthorized));
  session.user = std::move(**user);
  return session;
}

Step<Session> authenticate_ceo(Services& services, const http::Request& request) {
  auto session = authenticate(services, request);
  // A failed authenticate() skips this test and is returned unchanged, so 401 stays distinct from
  // 403.
  if (session && session->user.role != "CEO") {
    return std::unexpected(error_reply(403, "Solo el administrador (CEO) puede hacer esto."));
  }
  return session;
}

}  // namespace companion

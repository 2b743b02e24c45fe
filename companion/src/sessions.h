#pragma once
#include <cstdint>
#include <string>

#include "http_support.h"
#include "services.h"

namespace companion {

struct User {
  std::int64_t id = 0;
  std::string email;
  std::string email_key;
  std::string role;
  std::string first_name;
  std::string last_name;
  std::string pseudonym;
};

struct Session {
  User user;
  std::string token_hash;
};

inline constexpr long long kSessionLifetimeMs = 30LL * 24 * 3600 * 1000;

// The account behind the request's bearer token, or a 401 answer.
Step<Session> authenticate(Services& services, const http::Request& request);
// Starts a session for the user and answers its token; only the token's hash is stored.
kelt::Expected<std::string> open_session(Connection& connection, std::int64_t user_id);
kelt::Json user_json(const User& user);
// Columns: id, email, email_key, role, first_name, last_name, pseudonym (in that order).
User user_from_row(const Row& row, size_t first_column = 0);

}  // namespace companion

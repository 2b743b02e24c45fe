#pragma once
// The users table and the sessions that belong to its rows. Nothing here parses a request,
// sends mail or shapes an answer; every function runs on the caller's connection, inside the
// caller's transaction when it writes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "database.h"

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

// A user row with what only the account endpoints read.
struct Account {
  User user;
  std::string password_hash;
  bool verified = false;
};

struct NewUser {
  std::string email;
  std::string email_key;
  std::string password_hash;
  std::string first_name;
  std::string last_name;
  std::string pseudonym;
};

inline constexpr long long kSessionLifetimeMs = 30LL * 24 * 3600 * 1000;

namespace user_store {

kelt::Expected<std::optional<Account>> find_by_email_key(Connection& connection, std::string_view email_key);
kelt::Expected<bool> email_key_taken(Connection& connection, std::string_view email_key);
// A sign-up that has not proved its address yet. The first account of the service is its
// administrator ("CEO"); every later one is a "USER". Answers the new row's id.
kelt::Expected<std::int64_t> insert_pending(Connection& connection, const NewUser& user);
kelt::Expected<void> mark_verified(Connection& connection, std::int64_t user_id);
enum class AddressProof { unchanged, proved };
// `proved`: the change came with a code from the mailbox, which verifies the address too.
kelt::Expected<void> update_password(Connection& connection, std::int64_t user_id, const std::string& password_hash,
                                     AddressProof proof = AddressProof::unchanged);
kelt::Expected<void> update_email(Connection& connection, std::int64_t user_id, const std::string& email,
                                  const std::string& email_key);

kelt::Expected<void> record_login(Connection& connection, std::int64_t user_id);

// Starts a session and answers its token; only the token's hash is stored.
kelt::Expected<std::string> open_session(Connection& connection, std::int64_t user_id);
// The user behind an unexpired session, by the token's hash.
kelt::Expected<std::optional<User>> find_session_user(Connection& connection, const std::string& token_hash);
// Ends the user's sessions, all of them or all but the one with `keep_token_hash`.
kelt::Expected<void> end_sessions(Connection& connection, std::int64_t user_id,
                                  std::optional<std::string> keep_token_hash = std::nullopt);

}  // namespace user_store
}  // namespace companion

/*
 * Reads and writes the users and sessions tables, passing database errors up as Expected and
 * giving an absent row as an empty optional. A sign-up is stored unverified and marked verified
 * later. Opening a session hands the raw token out once and stores its hash, and later lookups
 * join sessions to users by that hash. Expiry is checked against now_ms() at each lookup, so an
 * expired row that has not been deleted yet gives no access.
 */
#include "user_store.h"

#include "secrets.h"
#include "utc_time.h"

namespace companion::user_store {
namespace {

// Named with AS: SQLite promises a result column's name only when the query gives one.
const std::string kUserColumns =
    "u.id AS id, u.email AS email, u.email_key AS email_key, u.role AS role, u.first_name AS first_name, "
    "u.last_name AS last_name, u.pseudonym AS pseudonym";

// The one reading of a user row, for every query that selects kUserColumns.
User user_from(const Row& row) {
  return User{.id = row.integer("id"),
              .email = row.text("email"),
              .email_key = row.text("email_key"),
              .role = row.text("role"),
              .first_name = row.text("first_name"),
              .last_name = row.text("last_name"),
              .pseudonym = row.text("pseudonym")};
}

// Needs password_hash and verified on top of kUserColumns. Session lookups go through user_from
// instead, so the hash is not carried along with them.
Account account_from(const Row& row) {
  return Account{.user = user_from(row),
                 .password_hash = row.text("password_hash"),
                 .verified = row.integer("verified") != 0};
}

}  // namespace

// Matches on the key column, not on the address as the user typed it, so the caller must pass a
// key made the same way as the stored one. The table needs the alias u because kUserColumns refers
// to it.
kelt::Expected<std::optional<Account>> find_by_email_key(Connection& connection, std::string_view email_key) {
  KELT_TRY(rows, connection.query("SELECT " + kUserColumns + ", u.password_hash AS password_hash, u.verified AS verified FROM users u WHERE u.email_key = ?",
                                  {std::string(email_key)}));
  if (rows.empty()) return std::nullopt;
  return account_from(rows.front());
}

kelt::Expected<bool> email_key_taken(Connection& connection, std::string_view email_key) {
  KELT_TRY(rows, connection.query("SELECT 1 FROM users WHERE email_key = ?", {std::string(email_key)}));
  return !rows.empty();
}

kelt::Expected<std::int64_t> insert_pending(Connection& connection, const NewUser& user) {
  // Counting and inserting are two statements, so the caller's write transaction is what stops two
  // first sign-ups from both seeing zero and both becoming CEO. Unverified accounts count too: the
  // first sign-up takes the role before it proves its address, and the second is a USER.
  KELT_TRY(count, connection.query("SELECT COUNT(*) AS users FROM users"));
  const std::string role = count.front().integer("users") == 0 ? "CEO" : "USER";
  // Goes through query() and not run(), because RETURNING delivers the new id as a result row. An
  // insert that succeeds gives exactly one.
  KELT_TRY(inserted, connection.query(
      "INSERT INTO users (email, email_key, password_hash, first_name, last_name, pseudonym, role, verified, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?) RETURNING id",
      {user.email, user.email_key, user.password_hash, user.first_name, user.last_name, user.pseudonym, role, now_ms()}));
  return inserted.front().integer("id");
}

// An id that matches no row is not an error: the number of changed rows is dropped, here and in
// the other updates below.
kelt::Expected<void> mark_verified(Connection& connection, std::int64_t user_id) {
  KELT_CHECK(connection.run("UPDATE users SET verified = 1 WHERE id = ?", {user_id}));
  return {};
}

kelt::Expected<void> update_password(Connection& connection, std::int64_t user_id, const std::string& password_hash,
                                     AddressProof proof) {
  if (proof == AddressProof::proved) {
    // The password and the verified mark change in one statement, so neither can be stored without
    // the other.
    KELT_CHECK(connection.run("UPDATE users SET password_hash = ?, verified = 1 WHERE id = ?", {password_hash, user_id}));
  } else {
    KELT_CHECK(connection.run("UPDATE users SET password_hash = ? WHERE id = ?", {password_hash, user_id}));
  }
  return {};
}

// The address and its key must change together, since accounts are found by the key: with the
// address alone changed, the account would still answer to the old one. The verified mark is left
// as it was.
kelt::Expected<void> update_email(Connection& connection, std::int64_t user_id, const std::string& email,
                                  const std::string& email_key) {
  KELT_CHECK(connection.run("UPDATE users SET email = ?, email_key = ? WHERE id = ?", {email, email_key, user_id}));
  return {};
}

kelt::Expected<void> record_login(Connection& connection, std::int64_t user_id) {
  KELT_CHECK(connection.run("UPDATE users SET last_login_at = ? WHERE id = ?", {now_ms(), user_id}));
  return {};
}

kelt::Expected<std::string> open_session(Connection& connection, std::int64_t user_id) {
  std::string token = random_hex(32);
  // One reading of the clock serves the clean-up and both timestamps, so expires_at is exactly 2
  // 592 000 000 ms, or 30 days, after created_at.
  const auto now = now_ms();
  // Clears this user's expired sessions only. The <= here is the exact opposite of the > in
  // find_session_user, so a row is deleted only once it has stopped being accepted.
  KELT_CHECK(connection.run("DELETE FROM sessions WHERE user_id = ? AND expires_at <= ?", {user_id, now}));
  KELT_CHECK(connection.run("INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)",
                            {sha256_hex(token), user_id, now, now + kSessionLifetimeMs}));
  return token;
}

// Takes the SHA-256 hex of the token, as open_session stored it, not the token itself. An unknown
// and an expired session both give an empty optional, and a lookup does not extend the lifetime.
kelt::Expected<std::optional<User>> find_session_user(Connection& connection, const std::string& token_hash) {
  KELT_TRY(rows, connection.query("SELECT " + kUserColumns +
                                      " FROM sessions s JOIN users u ON u.id = s.user_id WHERE s.token_hash = ? AND "
                                      "s.expires_at > ?",
                                  {token_hash, now_ms()}));
  if (rows.empty()) return std::nullopt;
  return user_from(rows.front());
}

kelt::Expected<void> end_sessions(Connection& connection, std::int64_t user_id,
                                  std::optional<std::string> keep_token_hash) {
  // The kept hash is compared among this user's rows only; if it matches none of them, all the
  // sessions end.
  if (keep_token_hash) {
    KELT_CHECK(connection.run("DELETE FROM sessions WHERE user_id = ? AND token_hash <> ?", {user_id, *keep_token_hash}));
  } else {
    KELT_CHECK(connection.run("DELETE FROM sessions WHERE user_id = ?", {user_id}));
  }
  return {};
}

}  // namespace companion::user_store

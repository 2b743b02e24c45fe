/*
 * Keeps one code per user and purpose in the codes table, as a seal and not as digits. Issuing
 * seals a random code and upserts its row; consuming seals the typed code the same way, compares
 * the two seals and deletes the row on a match. Both calls therefore need the same key and purpose
 * string.
 */
#include "one_time_codes.h"

#include "account_rules.h"
#include "http_support.h"
#include "secrets.h"

namespace companion {
namespace {

// The seal names the user and the purpose too, so a stored value means nothing in another row.
std::string sealed_code(const CodeKey& key, std::int64_t user_id, const char* purpose, std::string_view code) {
  return key.seal(std::to_string(user_id) + "\n" + purpose + "\n" + std::string(code));
}

}  // namespace

kelt::Expected<std::string> issue_code(Connection& connection, const CodeKey& key, std::int64_t user_id,
                                       const char* purpose, const std::optional<std::string>& new_email) {
  std::string code = random_code();
  SqlValue email_value = nullptr;
  if (new_email) email_value = *new_email;
  // Seal, address and expiry are overwritten together, so a second request ends the earlier code
  // at once, and a call without new_email clears an address left by the last one.
  KELT_CHECK(connection.run(
      "INSERT INTO codes (user_id, purpose, code_hash, new_email, expires_at) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT (user_id, purpose) DO UPDATE SET code_hash = excluded.code_hash, "
      "new_email = excluded.new_email, expires_at = excluded.expires_at",
      {user_id, std::string(purpose), sealed_code(key, user_id, purpose, code), email_value, now_ms() + kCodeLifetimeMs}));
  return code;
}

kelt::Expected<bool> consume_code(Connection& connection, const CodeKey& key, std::int64_t user_id, const char* purpose,
                                  std::string_view code, std::optional<std::string> new_email_key) {
  KELT_TRY(rows, connection.query("SELECT code_hash, new_email, expires_at FROM codes WHERE user_id = ? AND purpose = ?",
                                  {user_id, std::string(purpose)}));
  if (rows.empty()) return false;
  const Row& row = rows.front();
  // Issued at 1,000 ms, a code works up to 900,999 and is removed from 901,000 on.
  if (row.integer("expires_at") <= now_ms()) {
    KELT_CHECK(connection.run("DELETE FROM codes WHERE user_id = ? AND purpose = ?", {user_id, std::string(purpose)}));
    return false;
  }
  // Seal what was typed so that the comparison always covers the same number of bytes.
  const bool code_matches = equal_in_constant_time(sealed_code(key, user_id, purpose, code), row.text("code_hash"));
  // The stored address passes through email_key here, so the caller must hand in a key made the
  // same way.
  const bool email_matches = !new_email_key || email_key(row.text("new_email")) == *new_email_key;
  if (!code_matches || !email_matches) return false;
  KELT_CHECK(connection.run("DELETE FROM codes WHERE user_id = ? AND purpose = ?", {user_id, std::string(purpose)}));
  return true;
}

}  // namespace companion

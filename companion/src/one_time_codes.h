#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "code_key.h"
#include "database.h"

namespace companion {

inline constexpr long long kCodeLifetimeMs = 15LL * 60 * 1000;

namespace purpose {
inline constexpr const char* kVerifyEmail = "verify_email";
inline constexpr const char* kResetPassword = "reset_password";
inline constexpr const char* kChangeEmail = "change_email";
inline constexpr const char* kChangePassword = "change_password";
}  // namespace purpose

// Issues a fresh six-digit code for the user and purpose, replacing any earlier one, and
// answers it for mailing. Only its seal under the code key is stored. `new_email` travels
// with an e-mail change.
kelt::Expected<std::string> issue_code(Connection& connection, const CodeKey& key, std::int64_t user_id,
                                       const char* purpose, const std::optional<std::string>& new_email = std::nullopt);

// True, and the code is spent, when `code` is the user's live code for the purpose (and,
// for an e-mail change, was issued for `new_email_key`). False for a wrong, expired or
// absent code; an expired one is removed.
kelt::Expected<bool> consume_code(Connection& connection, const CodeKey& key, std::int64_t user_id, const char* purpose,
                                  std::string_view code, std::optional<std::string> new_email_key = std::nullopt);

}  // namespace companion

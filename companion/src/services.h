#pragma once
#include "attempt_limiter.h"
#include "database.h"
#include "mailer.h"
#include "secrets.h"

namespace companion {

// What every handler may use. Owned by main(); handlers only borrow it.
struct Services {
  Database& db;
  Mailer& mailer;
  PasswordHasher& hasher;
  AttemptLimiter& account_attempts;  // failed logins and codes per account
  AttemptLimiter& address_attempts;  // the same per client address
};

}  // namespace companion

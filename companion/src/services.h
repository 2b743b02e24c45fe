#pragma once
#include "ai/model_gateway.h"
#include "attempt_limiter.h"
#include "code_key.h"
#include "database.h"
#include "mailer.h"
#include "options.h"
#include "secrets.h"
#include "settings_vault.h"

namespace companion {

class Scheduler;

// What every handler may use. Owned by main(); handlers only borrow it.
struct Services {
  Database& db;
  Mailer& mailer;
  PasswordHasher& hasher;
  ClientThrottle& client_throttle;  // guesses per network client; the per-account count is in the database
  const CodeKey& code_key;
  const SettingsVault& settings_vault;  // provider keys at rest
  ModelGateway& models;  // limits and background threads of the model endpoints
  Scheduler* scheduler = nullptr;  // runs the scheduled tasks; none in tools that only serve records
  // Project roots and the limits of sandboxed commands and installs; the defaults when unset.
  const SandboxSettings* sandbox = nullptr;
  // Allowed Host names and the code-mail limits; the defaults when unset.
  const AccessSettings* access = nullptr;
};

}  // namespace companion

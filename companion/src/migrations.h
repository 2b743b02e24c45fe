#pragma once
#include "database.h"

namespace companion {

// Brings the schema up to date: each numbered step runs once, in order, inside its own
// transaction, and PRAGMA user_version records the last one applied.
kelt::Expected<void> apply_migrations(Connection& connection);

// The schema version this build expects.
int latest_schema_version();

}  // namespace companion

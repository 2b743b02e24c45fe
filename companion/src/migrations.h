#pragma once
#include "database.h"

namespace companion {

// Brings the schema up to date: each numbered step runs once, in order, inside its own
// transaction; SQLite's PRAGMA user_version, or PostgreSQL's schema_version table, records the
// last one applied.
kelt::Expected<void> apply_migrations(Connection& connection);

// The schema version this build expects.
int latest_schema_version();

}  // namespace companion

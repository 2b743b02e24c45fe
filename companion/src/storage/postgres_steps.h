#pragma once
#include <span>

namespace companion {

// The schema steps in PostgreSQL's dialect, one for each SQLite step and in the same order:
// a database on either engine at version N has the same tables and columns.
std::span<const char* const> postgres_steps();

}  // namespace companion

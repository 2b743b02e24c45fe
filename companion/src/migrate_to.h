#pragma once
// `kelt-companion migrate-to URL`: copies every table of the service's SQLite database into an
// empty target database, then compares the row counts table by table.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/result.h"
#include "database.h"

namespace companion {

struct TableCount {
  std::string table;
  std::int64_t source = 0;
  std::int64_t target = 0;
};

// The tables to copy, parents before the tables whose rows refer to them; search indexes
// are left out, the target builds its own.
kelt::Expected<std::vector<std::string>> tables_to_copy(Database& source);

// Copies every table (one transaction each) into `target`, which must hold no rows yet and is
// already at the service's schema version; answers the counts of both sides per table.
// `progress` gets a line per table.
kelt::Expected<std::vector<TableCount>> copy_database(Database& source, Database& target, std::ostream& progress);

// The address without its password, for messages and the log.
std::string without_password(const std::string& url);

// Opens the target an address names: postgresql://... for PostgreSQL, `sqlite:PATH` (or a
// plain path) for a SQLite file.
kelt::Expected<std::unique_ptr<Database>> open_target(const std::string& url);

}  // namespace companion

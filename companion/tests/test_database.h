#pragma once
// Where the suite keeps the service's data: SQLite files in each test's folder, or, when the
// suite runs on PostgreSQL, one database per data folder on the test server.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database.h"

namespace companion::testing {

// The test server's connection string, from KELT_TEST_DATABASE_URL or the `url` file in
// KELT_TEST_POSTGRES_STATE (scripts/postgres-test-server.sh writes it); none: SQLite.
std::optional<std::string> test_postgres_url();

// `url` with its database name replaced by `name`.
std::string with_database_name(const std::string& url, const std::string& name);

// The connection string of the PostgreSQL database that belongs to `data_dir`, created on
// first use: a service restarted on the same folder finds its data again.
std::string postgres_database_for(const std::filesystem::path& data_dir);

// What the service is told about where its data is, beyond --data-dir.
std::vector<std::string> database_arguments(const std::filesystem::path& data_dir);

// The service's database for `data_dir`, opened (and migrated) here in the test.
kelt::Expected<std::unique_ptr<Database>> open_test_database(const std::filesystem::path& data_dir);

}  // namespace companion::testing

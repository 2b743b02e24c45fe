#include "migrate_to.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <utility>

#include "storage/postgres_engine.h"

namespace companion {
namespace {

constexpr size_t kMaxColumns = 40;
constexpr std::int64_t kRowsPerRead = 500;

// Names come from the source's own catalogue; anything but a plain name is refused rather
// than spliced into a statement.
kelt::Expected<std::string> quoted(const std::string& name) {
  static const std::regex plain("[A-Za-z_][A-Za-z0-9_]*");
  if (!std::regex_match(name, plain)) return kelt::fail("unexpected table or column name: " + name);
  return "\"" + name + "\"";
}

// The connection interface takes its parameters as a braced list, so a row of N values is
// handed over through a list of N elements chosen at compile time.
template <size_t... I>
kelt::Expected<std::int64_t> run_with(Connection& c, const std::string& sql, const std::vector<SqlValue>& values,
                                      std::index_sequence<I...>) {
  return c.run(sql, {values[I]...});
}

template <size_t N = 1>
kelt::Expected<std::int64_t> run_row(Connection& c, const std::string& sql, const std::vector<SqlValue>& values) {
  if constexpr (N > kMaxColumns) {
    return kelt::fail("a table has more than " + std::to_string(kMaxColumns) + " columns");
  } else {
    if (values.size() == N) return run_with(c, sql, values, std::make_index_sequence<N>{});
    return run_row<N + 1>(c, sql, values);
  }
}

kelt::Expected<std::int64_t> count_rows(Database& db, const std::string& table) {
  KELT_TRY(name, quoted(table));
  KELT_TRY(lease, db.connection());
  KELT_TRY(rows, lease->query("SELECT count(*) AS n FROM " + name));
  return rows.front().integer("n");
}

kelt::Expected<std::vector<std::string>> columns_of(Database& db, const std::string& table) {
  KELT_TRY(lease, db.connection());
  KELT_TRY(rows, lease->query("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table}));
  std::vector<std::string> columns;
  for (const auto& row : rows) columns.push_back(row.text("name"));
  if (columns.empty()) return kelt::fail("table " + table + " has no columns");
  return columns;
}

// PostgreSQL numbers new rows from a sequence that copied ids did not move: it is set past
// the highest id copied, so the next row the service adds does not collide.
kelt::Expected<void> move_identities_past(Connection& target, const std::string& table) {
  if (target.dialect() != Dialect::postgresql) return {};
  KELT_TRY(columns, target.query("SELECT column_name FROM information_schema.columns "
                                 "WHERE table_schema = current_schema() AND table_name = ? AND is_identity = 'YES'",
                                 {table}));
  KELT_TRY(table_name, quoted(table));
  for (const auto& row : columns) {
    KELT_TRY(column, quoted(row.text("column_name")));
    KELT_CHECK(target.query("SELECT setval(pg_get_serial_sequence(?, ?), coalesce((SELECT max(" + column + ") FROM " +
                                table_name + "), 0) + 1, false)",
                            {table, row.text("column_name")}));
  }
  return {};
}

kelt::Expected<std::int64_t> copy_table(Database& source, Database& target, const std::string& table) {
  KELT_TRY(columns, columns_of(source, table));
  KELT_TRY(table_name, quoted(table));
  std::string names, marks;
  for (const auto& column : columns) {
    KELT_TRY(name, quoted(column));
    names += (names.empty() ? "" : ", ") + name;
    marks += marks.empty() ? "?" : ", ?";
  }
  const std::string insert = "INSERT INTO " + table_name + " (" + names + ") VALUES (" + marks + ")";
  // Read in pages by rowid so that a large table never sits in memory whole.
  const std::string read = "SELECT rowid AS copy_rowid_, " + names + " FROM " + table_name +
                           " WHERE rowid > ? ORDER BY rowid LIMIT ?";
  KELT_TRY(tx, WriteTransaction::begin(target));
  KELT_TRY(lease, source.connection());
  std::int64_t after = std::numeric_limits<std::int64_t>::min(), copied = 0;
  while (true) {
    KELT_TRY(rows, lease->query(read, {after, kRowsPerRead}));
    for (const auto& row : rows) {
      std::vector<SqlValue> values(row.columns.begin() + 1, row.columns.end());
      KELT_CHECK(run_row(tx->connection(), insert, values));
      after = row.integer("copy_rowid_");
      ++copied;
    }
    if (static_cast<std::int64_t>(rows.size()) < kRowsPerRead) break;
  }
  KELT_CHECK(move_identities_past(tx->connection(), table));
  KELT_CHECK(tx->commit());
  return copied;
}

}  // namespace

kelt::Expected<std::vector<std::string>> tables_to_copy(Database& source) {
  KELT_TRY(lease, source.connection());
  KELT_TRY(rows, lease->query("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                              "ORDER BY name"));
  std::vector<std::string> virtual_tables;
  for (const auto& row : rows)
    if (row.text("sql").starts_with("CREATE VIRTUAL TABLE")) virtual_tables.push_back(row.text("name"));
  const auto is_index = [&](const std::string& name) {
    return std::any_of(virtual_tables.begin(), virtual_tables.end(),
                       [&](const std::string& v) { return name == v || name.starts_with(v + "_"); });
  };
  std::map<std::string, std::set<std::string>> parents;
  for (const auto& row : rows) {
    const std::string& name = row.text("name");
    if (is_index(name)) continue;
    KELT_TRY(keys, lease->query("SELECT \"table\" AS parent FROM pragma_foreign_key_list(?)", {name}));
    auto& own = parents[name];
    for (const auto& key : keys)
      if (key.text("parent") != name) own.insert(key.text("parent"));
  }
  std::vector<std::string> ordered;
  std::set<std::string> placed;
  while (ordered.size() < parents.size()) {
    const auto before = ordered.size();
    for (const auto& [name, needs] : parents) {
      if (placed.contains(name)) continue;
      if (std::all_of(needs.begin(), needs.end(), [&](const std::string& p) { return placed.contains(p) || !parents.contains(p); })) {
        ordered.push_back(name);
        placed.insert(name);
      }
    }
    if (ordered.size() == before) return kelt::fail("the tables refer to each other in a cycle");
  }
  return ordered;
}

kelt::Expected<std::vector<TableCount>> copy_database(Database& source, Database& target, std::ostream& progress) {
  KELT_TRY(tables, tables_to_copy(source));
  for (const auto& table : tables) {
    KELT_TRY(rows, count_rows(target, table));
    if (rows > 0) {
      return kelt::fail("the target already holds data (table " + table + " has " + std::to_string(rows) +
                        " rows); migrate-to copies into an empty database only");
    }
  }
  std::vector<TableCount> counts;
  for (const auto& table : tables) {
    KELT_TRY(copied, copy_table(source, target, table));
    progress << "copied " << table << ": " << copied << " rows\n" << std::flush;
  }
  for (const auto& table : tables) {
    KELT_TRY(in_source, count_rows(source, table));
    KELT_TRY(in_target, count_rows(target, table));
    counts.push_back({table, in_source, in_target});
  }
  return counts;
}

std::string without_password(const std::string& url) {
  std::string shown = url;
  // scheme://user:password@host
  static const std::regex in_authority(R"(^([A-Za-z][A-Za-z0-9+.-]*://[^/?#@:]*):[^/?#@]*@)");
  shown = std::regex_replace(shown, in_authority, "$1:***@", std::regex_constants::format_first_only);
  // ...?password=secret&... and the key=value form
  static const std::regex as_parameter(R"((^|[?&\s])password=[^&\s]*)", std::regex::icase);
  return std::regex_replace(shown, as_parameter, "$1password=***");
}

kelt::Expected<std::unique_ptr<Database>> open_target(const std::string& url) {
  if (url.starts_with("postgres://") || url.starts_with("postgresql://"))
    return Database::open(std::make_unique<PostgresEngine>(url));
  std::string path = url.starts_with("sqlite:") ? url.substr(7) : url;
  if (path.starts_with("//")) path = path.substr(2);
  if (path.empty()) return kelt::fail("no target database named");
  return Database::open(path);
}

}  // namespace companion

/*
 * Looks up rows by id and user and turns database results into a row or a ready error reply. A
 * database error is passed on before emptiness is tested, so a failed query does not turn into a
 * 404.
 */
#include "owned_records.h"

namespace companion {

Step<Row> OwnedRecords::find(Connection& connection, const std::string& id, std::int64_t user_id) const {
  auto rows = as_step(connection.query(select_one, {id, user_id}));
  if (!rows) return std::unexpected(std::move(rows.error()));
  if (rows->empty()) return std::unexpected(error_reply(404, not_found));
  return std::move(rows->front());
}

// Same query as find, for callers that count on the row existing: its absence is an internal
// error.
Step<Row> OwnedRecords::reread(Connection& connection, const std::string& id, std::int64_t user_id,
                               std::string_view what) const {
  auto rows = as_step(connection.query(select_one, {id, user_id}));
  if (!rows) return std::unexpected(std::move(rows.error()));
  if (rows->empty()) return std::unexpected(internal_error(what));
  return std::move(rows->front());
}

Step<void> OwnedRecords::require_changed(kelt::Expected<std::int64_t> changed) const {
  auto count = as_step(std::move(changed));
  if (!count) return std::unexpected(std::move(count.error()));
  if (*count == 0) return std::unexpected(error_reply(404, not_found));
  return {};
}

}  // namespace companion

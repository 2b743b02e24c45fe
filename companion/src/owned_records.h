#pragma once
// What the handlers of per-user records (saved chats, scheduled tasks) share. Every record
// belongs to one user; another user's id is answered exactly like an id that does not exist.
#include <cstdint>
#include <string>
#include <string_view>

#include "http_support.h"
#include "services.h"

namespace companion {

struct OwnedRecords {
  // SELECT of one record, with the parameters (id, user_id).
  std::string select_one;
  // The 404 text for an id the user has no record under.
  const char* not_found;

  // The user's record, or the 404 answer.
  Step<Row> find(Connection& connection, const std::string& id, std::int64_t user_id) const;
  // The record this transaction has just written: missing is our failure, not the caller's.
  Step<Row> reread(Connection& connection, const std::string& id, std::int64_t user_id, std::string_view what) const;
  // A statement that changes the user's record by id: the 404 answer when it changed nothing.
  Step<void> require_changed(kelt::Expected<std::int64_t> changed) const;
};

// Runs `work(connection)` inside a write transaction. A refusal or failure (status 400 and
// up) rolls it back, so only a success leaves a change behind.
template <class Work>
Reply in_write_transaction(Services& services, Work&& work) {
  COMPANION_TRY(tx, WriteTransaction::begin(services.db));
  Reply reply = work(tx->connection());
  if (reply.status >= 400) return reply;
  COMPANION_CHECK(tx->commit());
  return reply;
}

// Runs `work(connection)` on a pooled connection, for reads.
template <class Work>
Reply with_connection(Services& services, Work&& work) {
  COMPANION_TRY(lease, services.db.connection());
  return work(*lease);
}

// Every record of `user_id` that `select_all` (one parameter: user_id) lists, as a JSON array of
// `to_json(row)` in the order the query gives.
template <class ToJson>
Reply list_owned(Services& services, std::int64_t user_id, const char* select_all, ToJson&& to_json) {
  return with_connection(services, [&](Connection& db) -> Reply {
    COMPANION_TRY(rows, db.query(select_all, {user_id}));
    kelt::Json records = kelt::Json::array();
    for (const auto& row : rows) records.push_back(to_json(row));
    return json_reply(200, std::move(records));
  });
}

}  // namespace companion

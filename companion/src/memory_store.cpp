/*
 * Stores a user's fact unless one with the same loose key exists, then trims the oldest; the
 * caller's write transaction keeps other writers out between lookup and insert.
 */
#include "memory_store.h"

#include "plain_text.h"
#include "utc_time.h"

namespace companion {

kelt::Expected<StoredFact> remember_fact(Connection& db, std::int64_t user_id, const std::string& fact) {
  KELT_TRY(existing, db.query("SELECT id, key_fact, created_at FROM memories WHERE user_id = ? ORDER BY id", {user_id}));
  const std::string key = loose_key(fact);
  for (auto& row : existing) {
    // A duplicate keeps its stored wording and date, and skips the pruning.
    if (loose_key(row.text("key_fact")) == key) return StoredFact{std::move(row), false};
  }
  KELT_TRY(inserted, db.query("INSERT INTO memories (user_id, key_fact, created_at) VALUES (?, ?, ?) RETURNING id",
                              {user_id, fact, now_ms()}));
  const std::int64_t id = inserted.front().integer("id");
  // OFFSET skips the newest kMaxMemoriesPerUser ids, so the subquery finds the newest one to drop;
  // at or under the cap it is NULL and nothing is deleted.
  KELT_TRY(pruned, db.run("DELETE FROM memories WHERE user_id = ? AND id <= (SELECT id FROM memories WHERE user_id = ? "
                          "ORDER BY id DESC LIMIT 1 OFFSET ?)",
                          {user_id, user_id, kMaxMemoriesPerUser}));
  (void)pruned;
  KELT_TRY(rows, db.query("SELECT id, key_fact, created_at FROM memories WHERE id = ?", {id}));
  if (rows.empty()) return kelt::fail("new memory vanished");
  return StoredFact{std::move(rows.front()), true};
}

}  // namespace companion

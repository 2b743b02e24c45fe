#pragma once
// Long-term memory facts as stored: one home for adding a fact, from the user or from a chat.
#include <cstdint>
#include <string>

#include "common/result.h"
#include "database.h"

namespace companion {

inline constexpr std::int64_t kMaxMemoriesPerUser = 500;
inline constexpr size_t kMaxFactChars = 500;

struct StoredFact {
  Row row;  // id, key_fact, created_at
  bool created = false;  // false: the user already had this fact (ignoring case and spacing)
};

// Adds `fact` (trimmed, at most kMaxFactChars) for the user unless an equal one is there; the
// oldest facts go past kMaxMemoriesPerUser. Runs inside the caller's write transaction.
kelt::Expected<StoredFact> remember_fact(Connection& db, std::int64_t user_id, const std::string& fact);

}  // namespace companion

/*
 * Adds each model request to its user, provider and day row through an upsert in its own write
 * transaction, and supplies the token estimate used when a provider reports no figures.
 */
#include "admin/token_usage.h"

#include <algorithm>
#include <string>

#include "admin/usage_days.h"
#include "log.h"
#include "plain_text.h"

namespace companion {
namespace {

constexpr const char* kAddUsage =
    "INSERT INTO token_usage (user_id, provider, day, requests, tokens_in, tokens_out, estimated_requests) "
    "VALUES (?, ?, ?, 1, ?, ?, ?) "
    "ON CONFLICT(user_id, provider, day) DO UPDATE SET requests = token_usage.requests + excluded.requests, "
    "tokens_in = token_usage.tokens_in + excluded.tokens_in, tokens_out = token_usage.tokens_out + excluded.tokens_out, "
    "estimated_requests = token_usage.estimated_requests + excluded.estimated_requests";

kelt::Expected<void> add_usage(Database& db, std::int64_t user_id, std::string_view provider, const TokenCount& count) {
  KELT_TRY(tx, WriteTransaction::begin(db));
  // Negative counts are stored as zero so that they cannot lower a total. An estimated request
  // adds 1 to `requests` and to `estimated_requests`, which makes the latter a subset of the
  // former.
  KELT_CHECK(tx->connection().run(kAddUsage, {user_id, std::string(provider), utc_day(now_ms()),
                                              std::max<std::int64_t>(0, count.in), std::max<std::int64_t>(0, count.out),
                                              std::int64_t{count.estimated ? 1 : 0}}));
  return tx->commit();
}

}  // namespace

void record_token_usage(Services& services, std::int64_t user_id, std::string_view provider, const TokenCount& count) {
  if (auto added = add_usage(services.db, user_id, provider, count); !added) {
    log_line("cannot record the model tokens of user " + std::to_string(user_id) + ": " + added.error());
  }
}

// Adding 3 before dividing rounds up: a count of 9 gives 12 / 4 = 3, and 0 stays 0.
std::int64_t estimate_tokens(std::string_view text) { return static_cast<std::int64_t>((char_count(text) + 3) / 4); }

}  // namespace companion

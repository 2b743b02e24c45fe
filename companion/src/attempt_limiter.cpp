/*
 * Limits attempts with two kinds of database rows: a counter per key and time window, and a refill
 * time per network client. Both takers decide and record in a single upsert whose WHERE clause
 * lets no row through when the limit is reached, so an empty RETURNING means refusal. A second
 * query then works out the seconds to wait. Both tables are pruned as a side effect of taking
 * attempts.
 */
#include "attempt_limiter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "log.h"
#include "utc_time.h"

namespace companion {
namespace {

// Each of the two prune functions keeps its own clock, so within one process each table is cleaned
// at most once in this interval.
constexpr long long kPruneEveryMs = 60 * 1000;

// Ended windows are dropped now and then, so probes of made-up addresses do not pile up.
kelt::Expected<void> prune_ended_windows(Connection& connection, long long now) {
  static std::atomic<long long> last_prune{0};
  long long last = last_prune.load();
  // Of several threads that read the same old time, the exchange lets one through to the DELETE;
  // the others carry on without waiting.
  if (now - last < kPruneEveryMs || !last_prune.compare_exchange_strong(last, now)) return {};
  KELT_CHECK(connection.run("DELETE FROM attempts WHERE window_ends <= ?", {now}));
  return {};
}

// A full bucket holds nothing worth remembering.
kelt::Expected<void> prune_full_buckets(Connection& connection, long long now) {
  static std::atomic<long long> last_prune{0};
  long long last = last_prune.load();
  if (now - last < kPruneEveryMs || !last_prune.compare_exchange_strong(last, now)) return {};
  KELT_CHECK(connection.run("DELETE FROM throttles WHERE full_at <= ?", {now}));
  return {};
}

}  // namespace

// With a limit of 5, the first attempt inserts used = 1 and the fifth returns used = 5. The sixth
// fails the WHERE clause and returns no row, until the window ends and the count restarts at 1
// with a new end time.
kelt::Expected<long long> reserve_attempt(Connection& connection, const std::string& key, const AttemptWindow& window) {
  const long long now = now_ms();
  KELT_CHECK(prune_ended_windows(connection, now));
  const long long length_ms = std::chrono::duration_cast<std::chrono::milliseconds>(window.length).count();
  // One statement counts the attempt or, when the window is full, changes nothing.
  KELT_TRY(granted, connection.query(
                        "INSERT INTO attempts (key, used, window_ends) VALUES (?1, 1, ?2 + ?3) "
                        "ON CONFLICT (key) DO UPDATE SET "
                        "used = CASE WHEN attempts.window_ends <= ?2 THEN 1 ELSE attempts.used + 1 END, "
                        "window_ends = CASE WHEN attempts.window_ends <= ?2 THEN excluded.window_ends "
                        "ELSE attempts.window_ends END "
                        "WHERE attempts.window_ends <= ?2 OR attempts.used < ?4 RETURNING used",
                        {key, now, length_ms, static_cast<std::int64_t>(window.limit)}));
  if (!granted.empty()) {
    // Only the attempt that takes the last place equals the limit, so later refusals add no log
    // lines.
    if (granted.front().integer("used") == window.limit) log_line("attempts used up until the window ends: " + key);
    return 0;
  }
  KELT_TRY(rows, connection.query("SELECT window_ends FROM attempts WHERE key = ?", {key}));
  const long long ends = rows.empty() ? now : rows.front().integer("window_ends");
  // Rounded up to whole seconds, so 1500 ms gives 2. The minimum is 1 because 0 would tell the
  // caller the attempt was granted.
  return std::max<long long>(1, (ends - now + 999) / 1000);
}

kelt::Expected<void> forget_attempts(Connection& connection, const std::string& key) {
  KELT_CHECK(connection.run("DELETE FROM attempts WHERE key = ?", {key}));
  return {};
}

// Opens and commits its own write transaction, unlike give_back, which works on the caller's
// connection.
kelt::Expected<long long> ClientThrottle::take(const std::string& client) {
  const long long now = now_ms();
  const long long step = refill_every_.count();
  // Each attempt moves the time the bucket is full again one step on; an attempt is granted
  // while that time stays within the burst from now.
  const long long room = static_cast<long long>(burst_ - 1) * step;
  const std::string key = kind_ + ":" + client;
  KELT_TRY(tx, WriteTransaction::begin(db_));
  KELT_CHECK(prune_full_buckets(tx->connection(), now));
  // With a burst of 5 and a step of 1000 ms, room is 4000. Five attempts at the same moment move
  // full_at to now + 5000; the sixth finds 5000 > 4000 and is refused, with a wait of one second.
  KELT_TRY(granted, tx->connection().query("INSERT INTO throttles (key, full_at) VALUES (?1, ?2 + ?3) "
                              "ON CONFLICT (key) DO UPDATE SET "
                              "full_at = CASE WHEN throttles.full_at < ?2 THEN ?2 ELSE throttles.full_at END + ?3 "
                              "WHERE throttles.full_at - ?2 <= ?4 RETURNING full_at",
                              {key, now, step, room}));
  long long wait = 0;
  if (!granted.empty()) {
    // True once the attempt just granted has emptied the bucket, so the next one at this moment
    // would be refused.
    if (granted.front().integer("full_at") - now > room) log_line("attempts slowed down for client " + client);
  } else {
    KELT_TRY(rows, tx->connection().query("SELECT full_at FROM throttles WHERE key = ?", {key}));
    const long long full_at = rows.empty() ? now : rows.front().integer("full_at");
    wait = std::max<long long>(1, (full_at - now - room + 999) / 1000);
  }
  KELT_CHECK(tx->commit());
  return wait;
}

// Moves full_at one step back but not before now, so returned attempts cannot build up more than a
// full burst. A key without a row needs no change, since its bucket counts as full.
kelt::Expected<void> ClientThrottle::give_back(Connection& connection, const std::string& client) {
  const long long now = now_ms();
  KELT_CHECK(connection.run("UPDATE throttles SET full_at = CASE WHEN full_at - ?2 < ?3 THEN ?3 ELSE full_at - ?2 END "
                     "WHERE key = ?1",
                     {kind_ + ":" + client, static_cast<std::int64_t>(refill_every_.count()), now}));
  return {};
}

std::string client_of(std::string_view address) {
  std::string text(address.substr(0, address.find('%')));  // drop an IPv6 zone
  unsigned char bytes[16];
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return bytes[0] == 127 ? "loopback" : text;
  // Text that is not an IP address is used unchanged as the client's name.
  if (inet_pton(AF_INET6, text.c_str(), bytes) != 1) return text;
  const auto* v6 = reinterpret_cast<const in6_addr*>(bytes);
  if (IN6_IS_ADDR_LOOPBACK(v6)) return "loopback";
  if (IN6_IS_ADDR_V4MAPPED(v6)) {
    char v4[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, bytes + 12, v4, sizeof v4);
    // Going through the IPv4 path again makes a mapped 127.x address count as loopback too.
    return client_of(v4);
  }
  // Clears the lower 64 bits, so addresses that differ only there share one bucket.
  std::memset(bytes + 8, 0, 8);
  char prefix[INET6_ADDRSTRLEN];
  inet_ntop(AF_INET6, bytes, prefix, sizeof prefix);
  return std::string(prefix) + "/64";
}

}  // namespace companion

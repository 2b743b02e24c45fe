#include "attempt_limiter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "log.h"
#include "utc_time.h"

namespace companion {
namespace {

constexpr long long kPruneEveryMs = 60 * 1000;

// Ended windows are dropped now and then, so probes of made-up addresses do not pile up.
kelt::Expected<void> prune_ended_windows(Connection& connection, long long now) {
  static std::atomic<long long> last_prune{0};
  long long last = last_prune.load();
  if (now - last < kPruneEveryMs || !last_prune.compare_exchange_strong(last, now)) return {};
  KELT_CHECK(connection.run("DELETE FROM attempts WHERE window_ends <= ?", {now}));
  return {};
}

}  // namespace

kelt::Expected<long long> reserve_attempt(Connection& connection, const std::string& key, const AttemptWindow& window) {
  const long long now = now_ms();
  KELT_CHECK(prune_ended_windows(connection, now));
  const long long length_ms = std::chrono::duration_cast<std::chrono::milliseconds>(window.length).count();
  // One statement counts the attempt or, when the window is full, changes nothing.
  KELT_TRY(granted, connection.query(
                        "INSERT INTO attempts (key, used, window_ends) VALUES (?1, 1, ?2 + ?3) "
                        "ON CONFLICT (key) DO UPDATE SET "
                        "used = CASE WHEN window_ends <= ?2 THEN 1 ELSE used + 1 END, "
                        "window_ends = CASE WHEN window_ends <= ?2 THEN excluded.window_ends ELSE window_ends END "
                        "WHERE window_ends <= ?2 OR used < ?4 RETURNING used",
                        {key, now, length_ms, static_cast<std::int64_t>(window.limit)}));
  if (!granted.empty()) {
    if (granted.front().integer("used") == window.limit) log_line("attempts used up until the window ends: " + key);
    return 0;
  }
  KELT_TRY(rows, connection.query("SELECT window_ends FROM attempts WHERE key = ?", {key}));
  const long long ends = rows.empty() ? now : rows.front().integer("window_ends");
  return std::max<long long>(1, (ends - now + 999) / 1000);
}

kelt::Expected<void> forget_attempts(Connection& connection, const std::string& key) {
  KELT_CHECK(connection.run("DELETE FROM attempts WHERE key = ?", {key}));
  return {};
}

double ClientThrottle::tokens_at(const Bucket& bucket, Clock::time_point now) const {
  const double earned = std::chrono::duration<double>(now - bucket.updated) / refill_every_;
  return std::min<double>(burst_, bucket.tokens + earned);
}

void ClientThrottle::refill(Bucket& bucket, Clock::time_point now) const {
  bucket.tokens = tokens_at(bucket, now);
  bucket.updated = now;
}

long long ClientThrottle::take(const std::string& client) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  if (buckets_.size() > 100000) {
    // A full bucket holds nothing worth remembering.
    std::erase_if(buckets_, [&](const auto& item) { return tokens_at(item.second, now) >= burst_; });
  }
  auto& bucket = buckets_.try_emplace(client, Bucket{static_cast<double>(burst_), now}).first->second;
  refill(bucket, now);
  if (bucket.tokens >= 1) {
    bucket.tokens -= 1;
    if (bucket.tokens < 1) log_line("attempts slowed down for client " + client);
    return 0;
  }
  const double seconds = (1 - bucket.tokens) * std::chrono::duration<double>(refill_every_).count();
  return std::max<long long>(1, static_cast<long long>(std::ceil(seconds)));
}

void ClientThrottle::give_back(const std::string& client) {
  std::lock_guard lock(mutex_);
  auto found = buckets_.find(client);
  if (found == buckets_.end()) return;
  refill(found->second, Clock::now());
  found->second.tokens = std::min<double>(burst_, found->second.tokens + 1);
}

std::string client_of(std::string_view address) {
  std::string text(address.substr(0, address.find('%')));  // drop an IPv6 zone
  unsigned char bytes[16];
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return bytes[0] == 127 ? "loopback" : text;
  if (inet_pton(AF_INET6, text.c_str(), bytes) != 1) return text;
  const auto* v6 = reinterpret_cast<const in6_addr*>(bytes);
  if (IN6_IS_ADDR_LOOPBACK(v6)) return "loopback";
  if (IN6_IS_ADDR_V4MAPPED(v6)) {
    char v4[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, bytes + 12, v4, sizeof v4);
    return client_of(v4);
  }
  std::memset(bytes + 8, 0, 8);
  char prefix[INET6_ADDRSTRLEN];
  inet_ntop(AF_INET6, bytes, prefix, sizeof prefix);
  return std::string(prefix) + "/64";
}

}  // namespace companion

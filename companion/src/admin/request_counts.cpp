/*
 * Each finished request is folded into `pending_`, a map keyed by epoch day and endpoint name, and
 * `flush` moves that map into the database as one batch. `since` answers from both places by
 * loading the stored rows and adding what is still pending on top. `flush` and `since` both take
 * `flush_mutex_` before `pending_mutex_`, and new code must keep that order or the two can
 * deadlock. `record` takes only `pending_mutex_`, so it never waits for a database call.
 */
#include "admin/request_counts.h"

#include "admin/usage_days.h"
#include "log.h"

namespace companion {
namespace {

// The same day and endpoint is flushed again and again, so a conflict adds to the row instead of
// replacing it: 40 stored and 3 in the batch give 43.
constexpr const char* kAddCounts =
    "INSERT INTO request_counts (day, endpoint, requests, client_errors, server_errors) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT(day, endpoint) DO UPDATE SET requests = request_counts.requests + excluded.requests, "
    "client_errors = request_counts.client_errors + excluded.client_errors, "
    "server_errors = request_counts.server_errors + excluded.server_errors";

bool is_quantifier(char c) { return c == '?' || c == '*' || c == '+'; }

}  // namespace

void EndpointCounts::add(const EndpointCounts& more) {
  requests += more.requests;
  client_errors += more.client_errors;
  server_errors += more.server_errors;
}

std::string endpoint_name(std::string_view method, std::string_view route_pattern) {
  if (route_pattern.empty()) return "other";
  std::string name(method);
  name += ' ';
  int depth = 0;
  for (size_t i = 0; i < route_pattern.size(); ++i) {
    const char c = route_pattern[i];
    // An escaped character is consumed together with its backslash, so `\(` opens no group;
    // outside a group `\.` comes out as a plain dot.
    if (c == '\\' && i + 1 < route_pattern.size()) {
      if (depth == 0) name += route_pattern[i + 1];
      ++i;
    } else if (c == '(') {
      // Only the outermost group writes a placeholder; nested ones just move `depth`.
      if (depth++ == 0) name += "{id}";
    } else if (c == ')' && depth > 0) {
      if (--depth == 0 && i + 1 < route_pattern.size() && is_quantifier(route_pattern[i + 1])) ++i;
    } else if (depth == 0) {
      name += c;
    }
  }
  return name;
}

// `flusher_` is the last member declared, so the mutexes, the map and `stopping_` exist before the
// thread starts using them.
RequestCounts::RequestCounts(Database& db, std::chrono::milliseconds flush_every)
    : db_(db), flusher_([this, flush_every] { flush_periodically(flush_every); }) {}

RequestCounts::~RequestCounts() { stop(); }

void RequestCounts::record(std::string_view method, std::string_view route_pattern, int status) {
  const EndpointCounts one{.requests = 1,
                           .client_errors = status >= 400 && status < 500,
                           .server_errors = status >= 500 && status < 600};
  // The name is built before the lock is taken, which keeps the critical section to one map
  // update.
  PendingKey key{now_ms() / kDayMs, endpoint_name(method, route_pattern)};
  std::lock_guard lock(pending_mutex_);
  pending_[std::move(key)].add(one);
}

kelt::Expected<CountTable> RequestCounts::since(const std::string& first_day) {
  std::lock_guard flushing(flush_mutex_);
  KELT_TRY(lease, db_.connection());
  KELT_TRY(rows, lease->query("SELECT day, endpoint, requests, client_errors, server_errors FROM request_counts "
                              "WHERE day >= ?",
                              {first_day}));
  CountTable table;
  for (const auto& row : rows) {
    table[{row.text("day"), row.text("endpoint")}] = {.requests = row.integer("requests"),
                                                     .client_errors = row.integer("client_errors"),
                                                     .server_errors = row.integer("server_errors")};
  }
  std::lock_guard lock(pending_mutex_);
  for (const auto& [key, counts] : pending_) {
    std::string day = utc_day(key.first * kDayMs);
    // A pair with no stored row starts from zero here, and one that has a row gets the pending
    // counts added to it.
    if (day >= first_day) table[{std::move(day), key.second}].add(counts);
  }
  return table;
}

void RequestCounts::stop() {
  {
    std::lock_guard lock(stop_mutex_);
    stopping_ = true;
  }
  stop_requested_.notify_all();
  // The destructor calls `stop` too, so a second call finds the thread already joined and only
  // flushes.
  if (flusher_.joinable()) flusher_.join();
  flush();
}

void RequestCounts::flush_periodically(std::chrono::milliseconds every) {
  std::unique_lock lock(stop_mutex_);
  while (!stop_requested_.wait_for(lock, every, [this] { return stopping_; })) {
    // The lock is released during the flush so that `stop` can set its flag without waiting for
    // the database.
    lock.unlock();
    flush();
    lock.lock();
  }
}

void RequestCounts::flush() {
  std::lock_guard flushing(flush_mutex_);
  std::map<PendingKey, EndpointCounts> batch;
  {
    std::lock_guard lock(pending_mutex_);
    batch.swap(pending_);
  }
  if (batch.empty()) return;
  if (auto written = write(batch); !written) {
    log_line("cannot store the request counts, keeping them for the next try: " + written.error());
    std::lock_guard lock(pending_mutex_);
    // `record` may have filled the same keys since the swap, so the batch is added back, not
    // assigned.
    for (const auto& [key, counts] : batch) pending_[key].add(counts);
  }
}

// One transaction covers the batch because `flush` puts all of it back after a failure; rows
// committed singly would then be counted twice.
kelt::Expected<void> RequestCounts::write(const std::map<PendingKey, EndpointCounts>& batch) {
  KELT_TRY(tx, WriteTransaction::begin(db_));
  for (const auto& [key, counts] : batch) {
    KELT_CHECK(tx->connection().run(kAddCounts, {utc_day(key.first * kDayMs), key.second, counts.requests,
                                                 counts.client_errors, counts.server_errors}));
  }
  return tx->commit();
}

}  // namespace companion

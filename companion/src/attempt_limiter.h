#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "common/result.h"
#include "database.h"

namespace companion {

// Two brakes on guessing passwords and one-time codes.
//
// Per account, a fixed number of attempts per window, counted in the database so that every
// instance sharing it agrees. An attempt is reserved before the guess is checked, so guesses
// sent side by side cannot get past the count while the first ones are still being checked.
struct AttemptWindow {
  int limit;
  std::chrono::seconds length;
};

// Reserves one attempt for `key`: 0 when granted, else the seconds until its window ends.
// Runs inside the caller's write transaction.
kelt::Expected<long long> reserve_attempt(Connection& connection, const std::string& key, const AttemptWindow& window);
// The key's count starts over.
kelt::Expected<void> forget_attempts(Connection& connection, const std::string& key);

// Per client, a token bucket that slows down one network client (a burst, then one attempt
// every `refill_every`) without locking anybody out of an account. The bucket lives in the
// database, so every instance sharing it draws from the same one. It is kept as one time per
// key, when the bucket is next full (`full_at`), so that one statement takes from it safely.
class ClientThrottle {
 public:
  // `kind` keeps the keys of different throttles apart in the one table.
  ClientThrottle(Database& db, std::string kind, int burst, std::chrono::milliseconds refill_every)
      : db_(db), kind_(std::move(kind)), burst_(burst), refill_every_(refill_every) {}

  // Takes one attempt from the client's bucket: 0 when granted, else the seconds to wait.
  kelt::Expected<long long> take(const std::string& client);
  // Returns an attempt that was right, or that was refused before it was checked; runs inside
  // the caller's write transaction.
  kelt::Expected<void> give_back(Connection& connection, const std::string& client);

 private:
  Database& db_;
  std::string kind_;
  int burst_;
  std::chrono::milliseconds refill_every_;
};

// The client an address belongs to, as the throttle counts: the whole loopback range is one
// client (anybody on this machine can pick any 127.x address), an IPv6 client is its /64
// (one host usually holds the whole prefix), an IPv4-mapped IPv6 address is its IPv4 one.
std::string client_of(std::string_view address);

}  // namespace companion

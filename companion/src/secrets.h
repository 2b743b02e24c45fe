#pragma once
#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>
#include <string_view>

#include "common/result.h"

namespace companion {

// Must run once before any other function here.
kelt::Expected<void> init_secrets();

// `bytes` random bytes as lower-case hex.
std::string random_hex(size_t bytes);
// A six-digit one-time code, uniformly drawn, leading zeros kept.
std::string random_code();
std::string sha256_hex(std::string_view data);
// Compares in time independent of where the texts differ (lengths may leak).
bool equal_in_constant_time(std::string_view a, std::string_view b);

// Argon2id password hashing. Hashing is memory-hungry by design, so at most `parallel`
// hashes run at a time whatever the number of request threads.
class PasswordHasher {
 public:
  PasswordHasher(unsigned long long opslimit, size_t memlimit_bytes, std::ptrdiff_t parallel);
  kelt::Expected<std::string> hash(std::string_view password);
  bool verify(std::string_view stored_hash, std::string_view password);
  // Spends the same work as verify() for a login whose account does not exist.
  void verify_nothing(std::string_view password);

 private:
  unsigned long long opslimit_;
  size_t memlimit_;
  std::counting_semaphore<64> slots_;
  std::string decoy_;
};

}  // namespace companion

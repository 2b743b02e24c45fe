/*
 * Wraps libsodium for random identifiers and codes, SHA-256, comparison and password hashing.
 * init_secrets() has to succeed before the rest is used. PasswordHasher limits with slots_ how
 * many hashes are computed at once.
 */
#include "secrets.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>

namespace companion {

kelt::Expected<void> init_secrets() {
  // sodium_init() answers 1 when it was initialised before, so only a negative value is a failure.
  if (sodium_init() < 0) return kelt::fail("libsodium could not be initialised");
  return {};
}

std::string random_hex(size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex() also writes a closing NUL, hence the extra byte that pop_back() removes: 12
  // bytes give 24 characters.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
  sodium_memzero(raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

std::string random_code() {
  char text[8];
  // Padded with zeros, so 42 becomes "000042"; randombytes_uniform() gives every code the same
  // chance.
  std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
  return text;
}

std::string sha256_hex(std::string_view data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // sodium_memcmp() takes one length for both sides, so they must be equally long.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

PasswordHasher::PasswordHasher(unsigned long long opslimit, size_t memlimit_bytes, std::ptrdiff_t parallel)
    : opslimit_(std::max<unsigned long long>(opslimit, crypto_pwhash_argon2id_OPSLIMIT_MIN)),
      memlimit_(std::max<size_t>(memlimit_bytes, crypto_pwhash_argon2id_MEMLIMIT_MIN)),
      slots_(std::clamp<std::ptrdiff_t>(parallel, 1, 64)) {
  // Made in the body because hash() needs the limits and slots_ to be set up already.
  decoy_ = hash(random_hex(16)).value_or("");
}

kelt::Expected<std::string> PasswordHasher::hash(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  // Each computation needs about memlimit_ bytes, so the slots bound the total: 4 slots of 64 MiB
  // use up to 256 MiB.
  slots_.acquire();
  const int rc = crypto_pwhash_str_alg(out, password.data(), password.size(), opslimit_, memlimit_,
                                       crypto_pwhash_ALG_ARGON2ID13);
  slots_.release();
  if (rc != 0) return kelt::fail("password hashing ran out of memory");
  return std::string(out);
}

bool PasswordHasher::verify(std::string_view stored_hash, std::string_view password) {
  // The library expects a NUL-terminated string, which a string_view does not promise.
  const std::string terminated(stored_hash);
  slots_.acquire();
  const int rc = crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size());
  slots_.release();
  return rc == 0;
}

// Does the work of a real check against the decoy and drops the result, for callers that have no
// stored hash to compare with.
void PasswordHasher::verify_nothing(std::string_view password) { (void)verify(decoy_, password); }

}  // namespace companion

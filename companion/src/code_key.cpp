/*
 * Keeps the key for one-time codes in memory, loaded from its file, and turns messages into keyed
 * hex digests.
 */
#include "code_key.h"

#include <sodium.h>

#include "key_file.h"

namespace companion {
static_assert(CodeKey::kBytes == crypto_auth_hmacsha256_KEYBYTES && CodeKey::kBytes == kKeyFileBytes);

kelt::Expected<CodeKey> CodeKey::load_or_create(const std::filesystem::path& file) {
  KELT_TRY(bytes, load_or_create_key_file(file, "code key", "codes already mailed then stop working"));
  CodeKey key(bytes);
  // Wipes the local copy once the CodeKey holds its own.
  sodium_memzero(bytes.data(), bytes.size());
  return key;
}

std::string CodeKey::seal(std::string_view message) const {
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(), bytes_.data());
  // Two digits per byte plus the terminating zero: 65 characters.
  char hex[sizeof mac * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return hex;
}

}  // namespace companion

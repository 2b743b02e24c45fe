/*
 * Seals short texts with libsodium's secretbox and stores them as hex. seal() writes nonce, tag
 * and ciphertext in one buffer, and open() takes that same layout apart, so the two must change
 * together.
 */
#include "settings_vault.h"

#include <sodium.h>

#include <vector>

namespace companion {

static_assert(kKeyFileBytes == crypto_secretbox_KEYBYTES);

kelt::Expected<SettingsVault> SettingsVault::load_or_create(const std::filesystem::path& file) {
  KELT_TRY(bytes, load_or_create_key_file(file, "settings key",
                                          "provider keys already saved can then no longer be read and must be entered again"));
  SettingsVault vault(bytes);
  // The vault has its own copy of the key by now, so the local one is wiped.
  sodium_memzero(bytes.data(), bytes.size());
  return vault;
}

std::string SettingsVault::seal(std::string_view plain) const {
  // With a 24-byte nonce and a 16-byte tag, 5 bytes of text make a 45-byte box and 90 hex digits.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), box.data(), key_.data());
  // One extra place for the terminating NUL that sodium_bin2hex writes, dropped again below.
  std::string hex(box.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), box.data(), box.size());
  hex.pop_back();
  return hex;
}

std::optional<std::string> SettingsVault::open(std::string_view sealed) const {
  std::vector<unsigned char> box(sealed.size() / 2);
  size_t length = 0;
  // The minimum length also keeps the subtraction below from wrapping around. A box of exactly
  // that length is valid and opens to an empty string.
  if (sealed.size() % 2 != 0 ||
      sodium_hex2bin(box.data(), box.size(), sealed.data(), sealed.size(), nullptr, &length, nullptr) != 0 ||
      length != box.size() || length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  std::string plain(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box.data() + crypto_secretbox_NONCEBYTES,
                                 length - crypto_secretbox_NONCEBYTES, box.data(), key_.data()) != 0) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace companion

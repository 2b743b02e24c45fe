#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "key_file.h"

namespace companion {

// Encrypts the administrator's provider keys for the database under a 32-byte key kept in
// its own file, so that a copy of the database alone gives no key away.
class SettingsVault {
 public:
  // The key file's rules are the code key's: created at first start, a damaged one stops start-up.
  static kelt::Expected<SettingsVault> load_or_create(const std::filesystem::path& file);
  explicit SettingsVault(const KeyBytes& key) : key_(key) {}

  // Hex of a fresh random nonce followed by the authenticated ciphertext.
  std::string seal(std::string_view plain) const;
  // The plain text, or nothing when `sealed` was not made by seal() under this key.
  std::optional<std::string> open(std::string_view sealed) const;

 private:
  KeyBytes key_;
};

}  // namespace companion

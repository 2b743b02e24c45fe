#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace companion {

// The server's secret for one-time codes. It lives in a file outside the database: six
// digits are a small space, so a digest without a secret would give every stored code away
// to whoever copies the database.
class CodeKey {
 public:
  static constexpr size_t kBytes = 32;
  // Reads the key file, or creates it (random, mode 0600) when it does not exist. A file
  // that exists but cannot be read or does not hold exactly kBytes bytes is an error: a new
  // key would silently void every code already mailed, and a damaged one is a damaged secret.
  static kelt::Expected<CodeKey> load_or_create(const std::filesystem::path& file);
  explicit CodeKey(const std::array<unsigned char, kBytes>& bytes) : bytes_(bytes) {}

  // HMAC-SHA-256 of `message` under the key, as lower-case hex.
  std::string seal(std::string_view message) const;

 private:
  std::array<unsigned char, kBytes> bytes_;
};

}  // namespace companion

#pragma once
#include <array>
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace companion {

inline constexpr size_t kKeyFileBytes = 32;
using KeyBytes = std::array<unsigned char, kKeyFileBytes>;

// A server secret kept in its own file beside the database (never inside it). Reads the file,
// or creates it (random, mode 0600) when it does not exist. A file that exists but cannot be
// read or does not hold exactly kKeyFileBytes bytes is an error: a new key would silently void
// what the old one sealed, and a damaged one is a damaged secret. `name` ("code key") and
// `lost` (what a new key costs) make up the error text.
kelt::Expected<KeyBytes> load_or_create_key_file(const std::filesystem::path& file, std::string_view name,
                                                 std::string_view lost);

}  // namespace companion

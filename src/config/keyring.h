#pragma once
#include <optional>
#include <string>

#include "common/result.h"

// The Secret Service items of this application: service "com.quillfen.quillfencode", one item per
// account. Every call talks to the service afresh; nothing is kept between calls.
namespace kelt::keyring {

inline constexpr const char* kService = "com.quillfen.quillfencode";

// Creates the item or replaces its secret. The error is the Secret Service's own text.
Expected<void> store(const std::string& account, const std::string& secret);

// The secret, or nullopt when there is no item or it cannot be read. Fails only when the
// service itself cannot be reached.
Expected<std::optional<std::string>> lookup(const std::string& account);

// true when an item was removed, false when there was none.
Expected<bool> remove(const std::string& account);

}  // namespace kelt::keyring

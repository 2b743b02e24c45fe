// The argument decoder over every command of the table, on arbitrary JSON. Decoding only:
// no command runs.
#include <cstddef>
#include <cstdint>

#include "common/bounded_json.h"
#include "core/dispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Decoded the way every transport decodes what it receives.
  const auto parsed = kelt::parse_bounded_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const kelt::Json& args = *parsed;
  for (const auto& command : kelt::command_table()) {
    const auto decoded = kelt::decode_arguments(command, args);
    // A failure always names the command it was decoding for.
    if (!decoded && decoded.error().find(std::string(command.name)) == std::string::npos) __builtin_trap();
  }
  return 0;
}

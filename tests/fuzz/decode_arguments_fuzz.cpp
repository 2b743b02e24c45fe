// The argument decoder over every command of the table, on arbitrary JSON. Decoding only:
// no command runs.
#include <cstddef>
#include <cstdint>

#include "main/dispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kelt::Json args = kelt::Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return 0;
  for (const auto& command : kelt::command_table()) {
    const auto decoded = kelt::decode_arguments(command, args);
    // A failure always names the command it was decoding for.
    if (!decoded && decoded.error().find(std::string(command.name)) == std::string::npos) __builtin_trap();
  }
  return 0;
}

#include <cstdlib>
#include <string>

#include "models/machine_profile.h"
#include "models/model_commands.h"

namespace kelt {

// KELT_TEST_MEMORY_BYTES (test-only, documented in tests/e2e/README.md) replaces the memory figure
// so the browser suites can show the model manager's marks for a small and a large machine.
Result get_system_specs() {
  auto facts = read_machine_facts("/");
  if (const char* memory = std::getenv("KELT_TEST_MEMORY_BYTES")) {
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(memory, &end, 10);
    if (end && *end == '\0' && end != memory) facts.memory_bytes = bytes;
  }
  return build_machine_profile(facts);
}

}  // namespace kelt

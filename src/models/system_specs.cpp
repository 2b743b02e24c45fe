#include "models/machine_profile.h"
#include "models/model_commands.h"

namespace kelt {

Result get_system_specs() { return build_machine_profile(read_machine_facts("/")); }

}  // namespace kelt

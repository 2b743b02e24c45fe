#pragma once
#include <string_view>

#include "common/result.h"
#include "core/command_table.h"

namespace kelt {

// Checks `args` against the command's table entry; the error is the bridge's own message.
Expected<void> decode_arguments(const Command& command, const Json& args);

// Looks the name up, decodes, runs the command on the calling thread.
Result dispatch(std::string_view name, const Json& args);

}  // namespace kelt

/*
 * Runs a command by name after checking its arguments against the table. Nothing runs unless each
 * listed argument passes, which is what lets the command functions read their arguments without
 * further checks. Keys the table does not list are ignored.
 */
#include "core/dispatcher.h"

#include <cstdint>
#include <limits>
#include <string>

namespace kelt {
namespace {

std::string invalid(const Command& command, std::string_view key, std::string_view what) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command.name) +
         "`: " + std::string(what);
}

// Goes by the stored number type, so 3 passes and 3.0 does not.
bool is_int32(const Json& v) {
  // Tested first because unsigned values also count as integers, and one above the int64 range
  // could turn negative in the signed read below. 2147483647 passes, 2147483648 does not.
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max());
  if (v.is_number_integer()) {
    const auto n = v.get<int64_t>();
    return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
  }
  return false;
}

// An empty array passes.
bool is_string_array(const Json& v) {
  if (!v.is_array()) return false;
  for (const auto& e : v)
    if (!e.is_string()) return false;
  return true;
}

}  // namespace

Expected<void> decode_arguments(const Command& command, const Json& args) {
  if (!args.is_object() && !args.is_null())
    return fail("invalid args for command `" + std::string(command.name) + "`: expected a JSON object");
  // Checks in table order and stops at the first failure, so the error names one key.
  for (const auto& spec : command.args) {
    const bool present = args.is_object() && args.contains(spec.key);
    // The conditional yields a temporary Json, a copy when the key is present, and the reference
    // keeps it alive for this pass. An absent key reads as null, which the optional types accept.
    const Json& v = present ? args.at(spec.key) : Json();
    switch (spec.type) {
      case ArgType::String:
        if (!present) return fail(invalid(command, spec.key, "missing required key " + std::string(spec.key)));
        if (!v.is_string()) return fail(invalid(command, spec.key, "expected a string"));
        break;
      case ArgType::OptionalInt32:
        if (!v.is_null() && !is_int32(v))
          return fail(invalid(command, spec.key, "expected a 32-bit integer or null"));
        break;
      case ArgType::StringArray:
        if (!present) return fail(invalid(command, spec.key, "missing required key " + std::string(spec.key)));
        if (!is_string_array(v)) return fail(invalid(command, spec.key, "expected an array of strings"));
        break;
      case ArgType::OptionalStringArray:
        if (!v.is_null() && !is_string_array(v))
          return fail(invalid(command, spec.key, "expected an array of strings or null"));
        break;
      case ArgType::AnyJson:
        break;
    }
  }
  return {};
}

Result dispatch(std::string_view name, const Json& args) {
  const Command* command = find_command(name);
  if (!command) return fail("command " + std::string(name) + " not found");
  if (auto decoded = decode_arguments(*command, args); !decoded) return fail(decoded.error());
  // Null arguments become an empty object, since at throws on null.
  return command->run(args.is_null() ? Json::object() : args);
}

}  // namespace kelt

#pragma once
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace kelt {

enum class ArgType {
  String,               // required JSON string
  OptionalInt32,        // absent or null = not given; else an integer in 32-bit range
  StringArray,          // required array whose elements are all strings
  OptionalStringArray,  // like StringArray, may be absent or null
  AnyJson,              // any JSON value, passed through (absent = null)
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

enum class RunsOn { EventThread, Background };

struct Command {
  std::string_view name;
  std::vector<ArgSpec> args;
  RunsOn runs_on;
  // Called only with arguments that passed decoding.
  std::function<Result(const Json& args)> run;
};

const std::vector<Command>& command_table();
const Command* find_command(std::string_view name);

}  // namespace kelt

#pragma once
#include <nlohmann/json.hpp>

namespace kelt {
// Objects we build keep their keys in insertion order: callers rely on the listed order.
using Json = nlohmann::ordered_json;
}  // namespace kelt

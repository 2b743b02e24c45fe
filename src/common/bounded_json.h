#pragma once
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "common/json.h"

namespace kelt {

// What a decoder accepts from outside: documents nested deeper than this, or holding more
// values than this, are refused before any of them is built. Deep nesting would exhaust the
// stack of every recursive walk over the document (dump, copy, compare); many small values
// cost tens of bytes each once built.
struct JsonLimits {
  size_t max_depth = 256;
  size_t max_values = 1'000'000;
};

enum class JsonRejection { syntax, too_deep, too_many_values };

// Parses `text` as one JSON document within `limits`. A first pass without allocation checks
// the shape; only a document that passes is built.
std::expected<Json, JsonRejection> parse_bounded_json(std::string_view text, JsonLimits limits = {});

// "invalid JSON", "JSON nested deeper than 256 levels", "JSON with more than 1000000 values".
std::string describe(JsonRejection rejection, JsonLimits limits = {});

}  // namespace kelt

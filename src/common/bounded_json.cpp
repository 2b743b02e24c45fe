/*
 * Parses JSON in two passes over the same text, so that limits are enforced before a document is
 * built. The first pass feeds parser events to a handler that keeps only a depth, a count and a
 * reason, and a handler returning false ends the parse. Only text that passes is parsed again into
 * a document.
 */
#include "common/bounded_json.h"

namespace kelt {
namespace {

// Walks the document without building it, and stops at the first limit crossed.
class ShapeCheck {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit ShapeCheck(JsonLimits limits) : limits_(limits) {}

  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(number_integer_t) { return value(); }
  bool number_unsigned(number_unsigned_t) { return value(); }
  bool number_float(number_float_t, const string_t&) { return value(); }
  bool string(string_t&) { return value(); }
  bool binary(binary_t&) { return value(); }
  bool start_object(std::size_t) { return open(); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(); }
  bool end_array() { return close(); }
  // Keys are not counted: {"a":1} is two values, the object and the number.
  bool key(string_t&) { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    rejection_ = JsonRejection::syntax;
    return false;
  }

  JsonRejection rejection() const { return rejection_; }

 private:
  bool value() {
    // Counted before comparing, so exactly max_values values still pass.
    if (++values_ > limits_.max_values) {
      rejection_ = JsonRejection::too_many_values;
      return false;
    }
    return true;
  }
  bool open() {
    // Depth is tested before the container is counted as a value, so one that crosses both limits
    // is reported as too_deep. With max_depth 2, [[1]] passes and the third bracket of [[[1]]] is
    // refused.
    if (++depth_ > limits_.max_depth) {
      rejection_ = JsonRejection::too_deep;
      return false;
    }
    return value();
  }
  bool close() {
    --depth_;
    return true;
  }

  JsonLimits limits_;
  size_t depth_ = 0;
  size_t values_ = 0;
  JsonRejection rejection_ = JsonRejection::syntax;
};

}  // namespace

std::expected<Json, JsonRejection> parse_bounded_json(std::string_view text, JsonLimits limits) {
  ShapeCheck check(limits);
  // Strict mode makes anything but whitespace after the document a syntax error, and comments are
  // refused too.
  if (!Json::sax_parse(text, &check, Json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false)) {
    return std::unexpected(check.rejection());
  }
  // With exceptions off, a failed parse comes back as a discarded value, hence the check below.
  Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return std::unexpected(JsonRejection::syntax);
  return document;
}

std::string describe(JsonRejection rejection, JsonLimits limits) {
  switch (rejection) {
    case JsonRejection::too_deep:
      return "JSON nested deeper than " + std::to_string(limits.max_depth) + " levels";
    case JsonRejection::too_many_values:
      return "JSON with more than " + std::to_string(limits.max_values) + " values";
    case JsonRejection::syntax:
      break;
  }
  return "invalid JSON";
}

}  // namespace kelt

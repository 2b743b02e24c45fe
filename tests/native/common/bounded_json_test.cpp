/*
 * Pins the limits of the bounded JSON parser: how deep a document may nest, how many values it may
 * hold, and which rejection each breach gives. The helpers build text nested to an exact depth, so
 * that the tests can stand on both sides of a limit.
 */
#include "common/bounded_json.h"

#include <gtest/gtest.h>

namespace {

using kelt::JsonLimits;
using kelt::JsonRejection;
using kelt::parse_bounded_json;

// Depth 2 gives "[[]]": the depth is the number of opening brackets.
std::string nested_arrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Depth 2 gives {"a":{"a":1}}. The number in the middle adds no level, which is why 256 objects
// still pass a limit of 256.
std::string nested_objects(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

TEST(BoundedJson, AcceptsDocumentsWithinTheLimits) {
  auto parsed = parse_bounded_json(R"({"cmd":"read_file_content","args":{"path":"/tmp/x","list":[1,2,[3]]}})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)["args"]["list"][2][0], 3);
  // Keys keep the order they were sent in.
  EXPECT_EQ(parsed->begin().key(), "cmd");
}

TEST(BoundedJson, DepthLimitIsExact) {
  // The value limit is set far above the 257 values used here, so that depth alone decides.
  const JsonLimits limits{.max_depth = 256, .max_values = 1'000'000};
  EXPECT_TRUE(parse_bounded_json(nested_arrays(256), limits));
  EXPECT_EQ(parse_bounded_json(nested_arrays(257), limits).error(), JsonRejection::too_deep);
  EXPECT_TRUE(parse_bounded_json(nested_objects(256), limits));
  EXPECT_EQ(parse_bounded_json(nested_objects(257), limits).error(), JsonRejection::too_deep);
}

TEST(BoundedJson, RefusesNestingThatWouldExhaustTheStack) {
  // 100,000 levels is far past what a recursive dump survives; it must come back as an error.
  EXPECT_EQ(parse_bounded_json(nested_arrays(100'000)).error(), JsonRejection::too_deep);
  // Objects are tried as well as arrays, here with the default limits.
  EXPECT_EQ(parse_bounded_json(nested_objects(70'000)).error(), JsonRejection::too_deep);
  // Unclosed nesting is refused for its depth before the missing ends are noticed.
  EXPECT_EQ(parse_bounded_json(std::string(1'000'000, '[')).error(), JsonRejection::too_deep);
}

TEST(BoundedJson, CountsEveryValue) {
  const JsonLimits limits{.max_depth = 8, .max_values = 5};
  EXPECT_TRUE(parse_bounded_json("[1,2,3,4]", limits));  // the array and its four items
  // The array counts too: 1 + 5 = 6 values against a limit of 5. Empty objects below count the
  // same as numbers.
  EXPECT_EQ(parse_bounded_json("[1,2,3,4,5]", limits).error(), JsonRejection::too_many_values);
  EXPECT_EQ(parse_bounded_json("[{},{},{},{},{}]", limits).error(), JsonRejection::too_many_values);
}

TEST(BoundedJson, SyntaxErrorsAreNamedAsSuch) {
  // Besides cut-off text this covers empty input, a second document after the first, and an escape
  // JSON does not have.
  for (const char* text : {"", "{", "{\"a\":}", "[1,]", "tru", "{} {}", "\"\\x\""}) {
    auto parsed = parse_bounded_json(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), JsonRejection::syntax) << text;
  }
}

// The texts carry the default limits as literal numbers, so changing a default means changing
// these as well.
TEST(BoundedJson, DescribesEachRejection) {
  EXPECT_EQ(kelt::describe(JsonRejection::too_deep), "JSON nested deeper than 256 levels");
  EXPECT_EQ(kelt::describe(JsonRejection::too_many_values), "JSON with more than 1000000 values");
  EXPECT_EQ(kelt::describe(JsonRejection::syntax), "invalid JSON");
}

}  // namespace

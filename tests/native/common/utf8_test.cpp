#include "common/utf8.h"

#include <gtest/gtest.h>

namespace {

struct LossyCase {
  const char* name;
  std::string input;
  std::string expected;
  bool valid;
};

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

class Utf8Lossy : public ::testing::TestWithParam<LossyCase> {};

TEST_P(Utf8Lossy, ReplacesEachInvalidSequence) {
  const auto& c = GetParam();
  EXPECT_EQ(kelt::is_valid_utf8(c.input), c.valid);
  EXPECT_EQ(kelt::to_utf8_lossy(c.input), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Lossy,
    ::testing::Values(LossyCase{"ascii", "hello", "hello", true},
                      LossyCase{"multibyte", "ñ€😀", "ñ€😀", true},
                      LossyCase{"lone_continuation", "a\x80z", "a" + R + "z", false},
                      LossyCase{"latin1_byte", "caf\xE9", "caf" + R, false},
                      LossyCase{"truncated_three_byte", "\xE2\x82", R, false},
                      LossyCase{"truncated_then_ascii", "\xE2\x82x", R + "x", false},
                      LossyCase{"overlong_slash", "\xC0\xAF", R + R, false},
                      LossyCase{"surrogate", "\xED\xA0\x80", R + R + R, false},
                      LossyCase{"above_max", "\xF4\x90\x80\x80", R + R + R + R, false},
                      LossyCase{"ff_byte", "\xFF", R, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

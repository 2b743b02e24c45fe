/*
 * Runs one table of byte strings through the UTF-8 check and the lossy conversion. Valid text must
 * come back unchanged, and invalid bytes must turn into U+FFFD, with the number of replacements
 * pinned as well as their place.
 */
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

// A cut-off but so far valid start, such as E2 82, becomes one replacement. Where the second byte
// cannot follow the first, each byte gets its own: ED A0 80 would be a surrogate, so it gives
// three, and F4 90 80 80 lies above U+10FFFF, so it gives four.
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
                      LossyCase{"ff_byte", "\xFF", R, false},
                      // Runs of ASCII are checked a word at a time: bad bytes just before, on and after a word edge.
                      LossyCase{"bad_at_byte_8", "1234567\x80", "1234567" + R, false},
                      LossyCase{"bad_at_byte_9", "12345678\x80", "12345678" + R, false},
                      LossyCase{"char_across_words", "1234567\xC3\xB1" "12345678", "1234567\xC3\xB1" "12345678", true},
                      LossyCase{"bad_after_two_words", std::string(16, 'a') + "\xE2\x82", std::string(16, 'a') + R, false},
                      LossyCase{"surrogate_after_a_word", "12345678\xED\xA0\x80", "12345678" + R + R + R, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

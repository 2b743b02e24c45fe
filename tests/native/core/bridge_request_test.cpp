/*
 * Feeds raw message text to the bridge's decoder and checks the command name and arguments it
 * yields, or the exact error text when it refuses. The depth cases show that nesting is bounded by
 * an error rather than by the stack.
 */
#include "core/bridge_request.h"

#include <gtest/gtest.h>

namespace {

using kelt::Json;

// Builds balanced brackets, so nested(2) is "[[]]": valid JSON whose only problem is its depth.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BridgeRequest, TakesTheCommandAndItsArguments) {
  const auto full = kelt::decode_bridge_request(R"({"cmd":"read_file_content","args":{"path":"/tmp/x"}})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->cmd, "read_file_content");
  EXPECT_EQ(full->args, (Json{{"path", "/tmp/x"}}));

  const auto bare = kelt::decode_bridge_request(R"({"cmd":"get_home_dir"})");
  ASSERT_TRUE(bare) << bare.error();
  // Absent arguments become an empty object, not null.
  EXPECT_EQ(bare->args, Json::object());
}

TEST(BridgeRequest, MalformedMessagesAreRefused) {
  const struct {
    const char* name;
    std::string text, error;
  } cases[] = {
      {"not_json", "{cmd:", "malformed bridge message"},
      {"not_an_object", R"(["get_home_dir"])", "malformed bridge message"},
      {"no_cmd", R"({"args":{}})", "malformed bridge message"},
      {"cmd_not_a_string", R"({"cmd":7})", "malformed bridge message"},
      {"args_100000_deep", R"({"cmd":"get_home_dir","args":)" + nested(100'000) + "}",
       "malformed bridge message: JSON nested deeper than 256 levels"},
      {"message_100000_deep", nested(100'000), "malformed bridge message: JSON nested deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    const auto r = kelt::decode_bridge_request(c.text);
    // The "<success>" marker makes a message that was wrongly accepted fail the comparison under
    // its case name.
    EXPECT_EQ(r ? "<success>" : r.error(), c.error) << c.name;
  }
}

}  // namespace

/*
 * Checks the path of a call from command name to implementation: the table's contents, the lookup
 * by name, the decoding of arguments against the declared types, and the dispatch that joins them.
 * Most decoding cases sit in one parameter table that calls decode_arguments directly, so no
 * command runs for them. The dispatch tests then show that an unknown name or a bad argument ends
 * in an error.
 */
#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

namespace {

using kelt::Json;

TEST(CommandTable, HasEveryCommandOnce) {
  const std::set<std::string> expected = {
      "get_directory_tree", "read_file_content", "save_file_content", "replace_in_file",
      "delete_file", "get_home_dir", "reveal_in_finder", "index_project", "search_in_project",
      "run_shell_command", "run_git_command", "get_ai_config", "save_ai_config", "get_ai_api_key",
      "save_secure_credential", "get_secure_credential", "delete_secure_credential",
      "scan_gguf_models", "get_system_specs", "set_ollama_path", "scan_ai_provider",
      "test_mongo_connection", "get_file_status", "list_project_files", "install_ollama",
      "mcp_http_post"};
  std::set<std::string> names;
  for (const auto& c : kelt::command_table()) names.insert(std::string(c.name));
  // The set drops repeated names, so the comparison below cannot see a command listed twice; the
  // size can.
  EXPECT_EQ(kelt::command_table().size(), expected.size());
  EXPECT_EQ(names, expected);
  // The commands named here must stay off the event thread, and the folder listing must stay on
  // it. The pointer is used unchecked, which relies on the name being in the table.
  EXPECT_EQ(kelt::find_command("scan_ai_provider")->runs_on, kelt::RunsOn::Background);
  EXPECT_EQ(kelt::find_command("test_mongo_connection")->runs_on, kelt::RunsOn::Background);
  EXPECT_EQ(kelt::find_command("list_project_files")->runs_on, kelt::RunsOn::Background);
  EXPECT_EQ(kelt::find_command("install_ollama")->runs_on, kelt::RunsOn::Background);
  EXPECT_EQ(kelt::find_command("mcp_http_post")->runs_on, kelt::RunsOn::Background);
  EXPECT_EQ(kelt::find_command("get_directory_tree")->runs_on, kelt::RunsOn::EventThread);
}

TEST(Dispatch, UnknownCommandFailsAndRunsNothing) {
  // The name is close to the real read_file_content, so this also shows that lookup takes no
  // prefixes.
  const auto r = kelt::dispatch("read_file", Json{{"path", "/etc/hostname"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "command read_file not found");
}

// One call to decode: the arguments as the bridge would pass them, and whether they fit the
// command's declaration.
struct DecodeCase {
  const char* name;
  const char* command;
  Json args;
  bool ok;
  const char* error_fragment;  // part of the bridge's message when !ok
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

// A refusal must name the command as well as the offending key or type, so both fragments are
// searched for. Whole messages are not compared, which leaves their wording free to change around
// those parts.
TEST_P(Decoding, FollowsTheArgumentTypes) {
  const auto& c = GetParam();
  const kelt::Command* command = kelt::find_command(c.command);
  ASSERT_NE(command, nullptr);
  const auto decoded = kelt::decode_arguments(*command, c.args);
  EXPECT_EQ(decoded.has_value(), c.ok) << (decoded ? "" : decoded.error());
  // The error may only be read when decoding really failed; an unexpected success has already been
  // reported by the line above.
  if (!c.ok && !decoded) {
    EXPECT_NE(decoded.error().find(c.error_fragment), std::string::npos) << decoded.error();
    EXPECT_NE(decoded.error().find(c.command), std::string::npos) << decoded.error();
  }
}

// An optional argument may be absent or null, but a value of the wrong type is still refused. The
// depth must be a whole number that fits 32 signed bits: 2147483647 and -2147483648 pass, while
// 3000000000 and -2147483649 fail instead of wrapping round. A required key fails in two ways:
// absent gives "missing required key", null gives an error on its type. Decoding looks at types
// only, so an empty path passes, and unknown keys are ignored. The case names become part of the
// gtest names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Decoding,
    ::testing::Values(
        DecodeCase{"depth_absent", "get_directory_tree", {{"path", "."}}, true, ""},
        DecodeCase{"depth_null", "get_directory_tree", {{"path", "."}, {"depth", nullptr}}, true, ""},
        DecodeCase{"depth_negative", "get_directory_tree", {{"path", "."}, {"depth", -1}}, true, ""},
        DecodeCase{"depth_int_max", "get_directory_tree", {{"path", "."}, {"depth", 2147483647}}, true, ""},
        DecodeCase{"depth_int_min", "get_directory_tree", {{"path", "."}, {"depth", -2147483648LL}}, true, ""},
        DecodeCase{"depth_fraction", "get_directory_tree", {{"path", "."}, {"depth", 2.5}}, false, "`depth`"},
        DecodeCase{"depth_too_big", "get_directory_tree", {{"path", "."}, {"depth", 3000000000LL}}, false, "`depth`"},
        DecodeCase{"depth_too_small", "get_directory_tree", {{"path", "."}, {"depth", -2147483649LL}}, false, "`depth`"},
        DecodeCase{"depth_string", "get_directory_tree", {{"path", "."}, {"depth", "3"}}, false, "`depth`"},
        DecodeCase{"path_missing", "get_directory_tree", Json::object(), false, "missing required key path"},
        DecodeCase{"path_number", "read_file_content", {{"path", 7}}, false, "`path`"},
        DecodeCase{"path_null", "read_file_content", {{"path", nullptr}}, false, "`path`"},
        DecodeCase{"path_empty_string_decodes", "read_file_content", {{"path", ""}}, true, ""},
        DecodeCase{"extra_keys_ignored", "read_file_content", {{"path", "x"}, {"other", 1}}, true, ""},
        DecodeCase{"cwd_missing", "run_shell_command", {{"command", "echo"}}, false, "missing required key cwd"},
        DecodeCase{"args_missing", "run_git_command", {{"path", "."}}, false, "missing required key args"},
        DecodeCase{"args_null", "run_git_command", {{"path", "."}, {"args", nullptr}}, false, "`args`"},
        DecodeCase{"args_not_strings", "run_git_command", {{"path", "."}, {"args", {"log", 1}}}, false, "`args`"},
        DecodeCase{"args_empty", "run_git_command", {{"path", "."}, {"args", Json::array()}}, true, ""},
        DecodeCase{"extra_paths_absent", "scan_gguf_models", Json::object(), true, ""},
        DecodeCase{"extra_paths_null", "scan_gguf_models", {{"extraPaths", nullptr}}, true, ""},
        DecodeCase{"extra_paths_empty", "scan_gguf_models", {{"extraPaths", Json::array()}}, true, ""},
        DecodeCase{"extra_paths_string", "scan_gguf_models", {{"extraPaths", "/models"}}, false, "`extraPaths`"},
        DecodeCase{"config_any_value", "save_ai_config", {{"config", {1, "two", nullptr}}}, true, ""},
        DecodeCase{"base_url_camel_case", "scan_ai_provider", {{"base_url", "x"}}, false, "baseUrl"},
        DecodeCase{"arguments_not_object", "get_home_dir", Json::array(), false, "object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dispatch, DecodingFailureRunsNothing) {
  // A bad second argument must stop the call before the write happens.
  const std::string path = ::testing::TempDir() + "kelt_dispatch_never_written";
  // A file left by an earlier run would make the last check fail even though nothing was written
  // this time.
  std::remove(path.c_str());
  // The path is valid and the content is a number, so decoding has to finish for all arguments
  // before the command starts.
  const auto r = kelt::dispatch("save_file_content", Json{{"path", path}, {"content", 12}});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("`content`"), std::string::npos);
  EXPECT_FALSE(std::ifstream(path).good());
}

}  // namespace

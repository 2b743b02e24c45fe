/*
 * Lists the commands a page or the terminal tool can call, each with its argument types, the
 * thread it is meant for and a function that runs it. The dispatcher finds an entry by name,
 * checks the arguments against its list and then calls its function, which unpacks them with the
 * accessors below. Those accessors do no checking of their own, so an entry's list and its
 * function must agree on keys and types. The thread mark is only data here; nothing in the lookup
 * acts on it.
 */
#include "core/command_table.h"

#include <optional>

#include "config/ai_config.h"
#include "config/secret_store.h"
#include "files/directory_tree.h"
#include "files/file_commands.h"
#include "mcp/http_post.h"
#include "models/model_commands.h"
#include "net/net_commands.h"
#include "process/runner.h"
#include "project/indexer.h"
#include "project/search.h"
#include "project/source_files.h"

namespace kelt {
namespace {

// Accessors for arguments that already passed decoding.
std::string str(const Json& args, std::string_view key) { return args.at(key).get<std::string>(); }

// Absent and null both give nullopt, so {} and {"depth": null} mean the same, while {"depth": 3}
// gives 3. The conversion does not check the range; decoding has already refused numbers beyond 32
// bits.
std::optional<int32_t> opt_int(const Json& args, std::string_view key) {
  if (!args.contains(key) || args.at(key).is_null()) return std::nullopt;
  return args.at(key).get<int32_t>();
}

// For a required array: at throws if the key is absent, which decoding rules out for a StringArray
// argument.
std::vector<std::string> strings(const Json& args, std::string_view key) {
  return args.at(key).get<std::vector<std::string>>();
}

// Keeps "not given" apart from an empty list: null gives nullopt, [] gives an empty vector. The
// called function can then treat the two differently.
std::optional<std::vector<std::string>> opt_strings(const Json& args, std::string_view key) {
  if (!args.contains(key) || args.at(key).is_null()) return std::nullopt;
  return strings(args, key);
}

// Absent becomes null, because decoding lets an AnyJson argument through even when its key is
// missing. The called function therefore has to cope with null and with any other JSON type.
Json any(const Json& args, std::string_view key) { return args.contains(key) ? args.at(key) : Json(); }

using enum ArgType;
using enum RunsOn;

// To add a command, give it a unique name, list each key its function reads, and pair String with
// str, OptionalInt32 with opt_int, StringArray with strings, OptionalStringArray with opt_strings
// and AnyJson with any. A key read by str but not listed would make at throw when a caller leaves
// it out. Names and keys are string views, so they must point to text that lives as long as the
// table, as literals do.
std::vector<Command> build_table() {
  return {
      {"get_directory_tree", {{"path", String}, {"depth", OptionalInt32}}, EventThread,
       [](const Json& a) { return get_directory_tree(str(a, "path"), opt_int(a, "depth")); }},
      {"read_file_content", {{"path", String}}, EventThread,
       [](const Json& a) { return read_file_content(str(a, "path")); }},
      {"get_file_status", {{"path", String}}, EventThread,
       [](const Json& a) { return get_file_status(str(a, "path")); }},
      {"save_file_content", {{"path", String}, {"content", String}}, EventThread,
       [](const Json& a) { return save_file_content(str(a, "path"), str(a, "content")); }},
      {"replace_in_file", {{"path", String}, {"target", String}, {"replacement", String}}, EventThread,
       [](const Json& a) { return replace_in_file(str(a, "path"), str(a, "target"), str(a, "replacement")); }},
      {"delete_file", {{"path", String}}, EventThread, [](const Json& a) { return delete_file(str(a, "path")); }},
      {"get_home_dir", {}, EventThread, [](const Json&) { return get_home_dir(); }},
      {"reveal_in_finder", {{"path", String}}, EventThread,
       [](const Json& a) { return reveal_in_finder(str(a, "path")); }},
      {"index_project", {{"path", String}}, EventThread, [](const Json& a) { return index_project(str(a, "path")); }},
      {"search_in_project", {{"path", String}, {"query", String}}, EventThread,
       [](const Json& a) { return search_in_project(str(a, "path"), str(a, "query")); }},
      {"list_project_files", {{"path", String}, {"extensions", OptionalStringArray}, {"skipFolders", OptionalStringArray}},
       Background,
       [](const Json& a) {
         // Here a list that was not given and an empty one come out the same, unlike in
         // scan_gguf_models, which receives the optional itself.
         return list_project_files(str(a, "path"), opt_strings(a, "extensions").value_or(std::vector<std::string>{}),
                                   opt_strings(a, "skipFolders").value_or(std::vector<std::string>{}));
       }},
      {"run_shell_command", {{"command", String}, {"cwd", String}}, EventThread,
       [](const Json& a) { return run_shell_command(str(a, "command"), str(a, "cwd")); }},
      {"run_git_command", {{"path", String}, {"args", StringArray}}, EventThread,
       [](const Json& a) { return run_git_command(str(a, "path"), strings(a, "args")); }},
      {"get_ai_config", {}, EventThread, [](const Json&) { return get_ai_config(); }},
      {"save_ai_config", {{"config", AnyJson}}, EventThread,
       [](const Json& a) { return save_ai_config(any(a, "config")); }},
      {"get_ai_api_key", {}, EventThread, [](const Json&) { return get_ai_api_key(); }},
      {"save_secure_credential", {{"account", String}, {"credential", String}}, EventThread,
       [](const Json& a) { return save_secure_credential(str(a, "account"), str(a, "credential")); }},
      {"get_secure_credential", {{"account", String}}, EventThread,
       [](const Json& a) { return get_secure_credential(str(a, "account")); }},
      {"delete_secure_credential", {{"account", String}}, EventThread,
       [](const Json& a) { return delete_secure_credential(str(a, "account")); }},
      {"scan_gguf_models", {{"extraPaths", OptionalStringArray}}, EventThread,
       [](const Json& a) { return scan_gguf_models(opt_strings(a, "extraPaths")); }},
      {"get_system_specs", {}, EventThread, [](const Json&) { return get_system_specs(); }},
      {"set_ollama_path", {{"path", String}}, EventThread,
       [](const Json& a) { return set_ollama_path(str(a, "path")); }},
      {"scan_ai_provider", {{"baseUrl", String}}, Background,
       [](const Json& a) { return scan_ai_provider(str(a, "baseUrl")); }},
      {"test_mongo_connection", {{"uri", String}}, Background,
       [](const Json& a) { return test_mongo_connection(str(a, "uri")); }},
      {"install_ollama", {}, Background, [](const Json&) { return install_ollama(); }},
      // An MCP server over streamable HTTP; the token is read here from the secret store by server id.
      {"mcp_http_post",
       {{"serverId", String}, {"url", String}, {"message", String}, {"sessionId", String}, {"timeoutMs", OptionalInt32}},
       Background,
       [](const Json& a) {
         // A missing timeout is passed on as nullopt, so the choice of a default lies with the
         // called function.
         return mcp_http_post(str(a, "serverId"), str(a, "url"), str(a, "message"), str(a, "sessionId"),
                              opt_int(a, "timeoutMs"));
       }},
  };
}

}  // namespace

// Built on the first call and not changed afterwards. Initialization of a local static is
// thread-safe, so the first calls may come from several threads at once.
const std::vector<Command>& command_table() {
  static const std::vector<Command> table = build_table();
  return table;
}

// Compares whole names, case included, from the top, so with two equal names the first entry would
// win. The pointer leads into the static table and stays valid until the program ends; the caller
// does not own it.
const Command* find_command(std::string_view name) {
  for (const auto& c : command_table())
    if (c.name == name) return &c;
  // Null means an unknown name, which dispatch reports as "not found".
  return nullptr;
}

}  // namespace kelt

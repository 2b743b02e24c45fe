// Each command's implementation reads exactly the argument keys its table entry declares: a key
// read but not declared would reach the command undecoded, a key declared but never read would be
// checked and then ignored. Read from the table's source, where every implementation is a lambda
// reading its arguments through accessors of the form `accessor(a, "key")`.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/command_table.h"

namespace {

struct Implementation {
  std::set<std::string> keys_read;
  std::string unfollowed;  // a use of the arguments other than accessor(a, "key"), if any
};

std::string table_source() {
  std::ifstream file(KELT_SOURCE_DIR "/src/core/command_table.cpp", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text from `open` (a '{') to its matching '}'.
std::string braced(const std::string& text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return text.substr(open, i + 1 - open);
  }
  return text.substr(open);
}

// Command name -> what its lambda reads, for every entry of the form
// {"name", {{"key", Type}, ...}, RunsOn, [](const Json& a) { ... }}.
std::map<std::string, Implementation> implementations(const std::string& source) {
  std::map<std::string, Implementation> found;
  const std::regex entry(R"re(\{"([a-z_]+)",\s*\{[^\[]*?\},\s*\w+,\s*\[\]\(const Json&\s*(\w*)\)\s*)re");
  for (std::sregex_iterator it(source.begin(), source.end(), entry), end; it != end; ++it) {
    const std::string name = (*it)[1];
    const std::string parameter = (*it)[2];
    const size_t body_at = size_t(it->position(0) + it->length(0));
    const std::string body = braced(source, body_at);
    Implementation& impl = found[name];
    if (parameter.empty()) continue;
    const std::regex read("\\(" + parameter + R"re(,\s*"([A-Za-z_]+)"\))re");
    size_t reads = 0;
    for (std::sregex_iterator r(body.begin(), body.end(), read); r != std::sregex_iterator(); ++r, ++reads)
      impl.keys_read.insert((*r)[1]);
    const std::regex any_use("\\b" + parameter + "\\b");
    const auto uses = size_t(std::distance(std::sregex_iterator(body.begin(), body.end(), any_use), std::sregex_iterator()));
    if (uses != reads) impl.unfollowed = body;
  }
  return found;
}

TEST(CommandKeys, ReadsKeysAndNoticesOtherUses) {
  const auto found = implementations(R"src(
      {"one", {{"path", String}}, EventThread,
       [](const Json& a) { return one(str(a, "path"), opt_int(a, "depth")); }},
      {"two", {}, EventThread, [](const Json&) { return two(); }},
      {"three", {{"x", AnyJson}}, Background, [](const Json& args) { return three(args.at("x")); }},
  )src");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.at("one").keys_read, (std::set<std::string>{"path", "depth"}));
  EXPECT_EQ(found.at("one").unfollowed, "");
  EXPECT_TRUE(found.at("two").keys_read.empty());
  EXPECT_EQ(found.at("two").unfollowed, "");
  EXPECT_NE(found.at("three").unfollowed, "");
}

TEST(CommandKeys, SourceEntriesAreTheTable) {
  const auto found = implementations(table_source());
  std::set<std::string> in_source, in_table;
  for (const auto& [name, impl] : found) in_source.insert(name);
  for (const auto& command : kelt::command_table()) in_table.insert(std::string(command.name));
  EXPECT_EQ(in_source, in_table) << "entries this check could not read from src/core/command_table.cpp";
}

TEST(CommandKeys, EachImplementationReadsExactlyItsDeclaredKeys) {
  const auto found = implementations(table_source());
  for (const auto& command : kelt::command_table()) {
    const std::string name(command.name);
    const auto impl = found.find(name);
    if (impl == found.end()) continue;  // reported by SourceEntriesAreTheTable
    std::set<std::string> declared;
    for (const auto& arg : command.args) declared.insert(std::string(arg.key));
    EXPECT_EQ(impl->second.keys_read, declared) << name << ": keys read (left) and declared (right) differ";
    EXPECT_EQ(impl->second.unfollowed, "") << name << " uses its arguments other than through accessor(a, \"key\")";
  }
}

}  // namespace

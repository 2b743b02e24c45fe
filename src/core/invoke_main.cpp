// kelt-invoke: the command table from a terminal.
//   kelt-invoke <command> ['<json arguments>']
// Prints the JSON result on stdout (indented on a terminal, compact otherwise), or the error string on stderr with exit status 1.
#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

#include "common/bounded_json.h"
#include "core/dispatcher.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::cerr << "usage: kelt-invoke <command> ['<json arguments>']\ncommands:";
    for (const auto& c : kelt::command_table()) std::cerr << ' ' << c.name;
    std::cerr << '\n';
    return argc == 2 ? 0 : 2;
  }
  kelt::Json args = kelt::Json::object();
  if (argc == 3) {
    auto parsed = kelt::parse_bounded_json(argv[2]);
    if (!parsed) {
      std::cerr << "invalid JSON arguments: " << kelt::describe(parsed.error()) << '\n';
      return 1;
    }
    args = std::move(*parsed);
  }
  const kelt::Result result = kelt::dispatch(argv[1], args);
  if (!result) {
    std::cerr << result.error() << '\n';
    return 1;
  }
  // People get indented JSON; pipes and scripts get the compact form, which is far cheaper
  // to produce for a tree of a hundred thousand entries.
  const int indent = isatty(STDOUT_FILENO) ? 2 : -1;
  std::ios::sync_with_stdio(false);
  std::cout << result->dump(indent, ' ', false, kelt::Json::error_handler_t::replace) << '\n';
  return 0;
}

/*
 * Registers the services that start an MCP server as a child process, send it messages and stop
 * it. The pid returned by the start is what the other two expect. Events of the child go to the
 * channel of the page that started it, apart from the replies. The process table is held by
 * reference and must outlive the services.
 */
#include "mcp/stdio_service.h"

namespace kelt {
namespace {

// Reads the command as a list with the program first: ["node", "a.js"] gives the program "node"
// and the one argument "a.js".
Expected<std::vector<std::string>> command_of(const Json& args) {
  // contains() has to come first, because reading an absent key of a const Json is not allowed.
  if (!args.contains("command") || !args["command"].is_array() || args["command"].empty())
    return fail("Comando MCP vacío");
  std::vector<std::string> argv;
  for (const auto& e : args["command"]) {
    if (!e.is_string()) return fail("El comando MCP debe ser una lista de textos");
    argv.push_back(e.get<std::string>());
  }
  // Only the program name must not be empty; an empty argument after it is passed on.
  if (argv.front().empty()) return fail("Comando MCP vacío");
  return argv;
}

Expected<int> pid_of(const Json& args) {
  if (!args.contains("pid") || !args["pid"].is_number_integer()) return fail("missing pid");
  return args["pid"].get<int>();
}

}  // namespace

void install_mcp_stdio_services(Bridge& bridge, ChildProcesses& servers, ChannelSink sink) {
  bridge.add_service("mcp_stdio_start", [&servers, sink](const Json& args, const Caller& caller, Reply reply) {
    auto argv = command_of(args);
    if (!argv) return reply(fail(argv.error()));
    if (!args.contains("onEvent") || !args["onEvent"].is_number_integer()) return reply(fail("missing onEvent channel"));
    ChildOptions options;
    // The directory is optional, and a value that is not a string is ignored, not refused.
    if (args.contains("cwd") && args["cwd"].is_string()) options.cwd = args["cwd"].get<std::string>();
    options.max_line_bytes = kMcpMaxLineBytes;
    const long long channel = args["onEvent"].get<long long>();
    const std::string program = argv->front();
    const std::vector<std::string> rest(argv->begin() + 1, argv->end());
    // The callback is used after this handler has returned, so it copies the sink, the caller and
    // the channel.
    auto pid = servers.spawn(program, rest, options,
                             [sink, caller, channel](const ChildEvent& e) { sink(caller, channel, child_event_message(e)); });
    reply(pid ? Result(Json(*pid)) : Result(fail(pid.error())));
  });

  bridge.add_service("mcp_stdio_send", [&servers](const Json& args, const Caller&, Reply reply) {
    auto pid = pid_of(args);
    if (!pid) return reply(fail(pid.error()));
    if (!args.contains("message") || !args["message"].is_string()) return reply(fail("missing message"));
    std::string line = args["message"].get<std::string>();
    // One message per line is the framing: a raw line break would split it.
    if (line.find_first_of("\r\n") != std::string::npos)
      return reply(fail("Mensaje MCP no válido: contiene un salto de línea"));
    // Added after the check above, which would otherwise refuse the very line break that ends the
    // message.
    line.push_back('\n');
    auto written = servers.write_stdin(*pid, line);
    // A null reply says the line was written, not that the server has answered it.
    reply(written ? Result(Json()) : Result(fail(written.error())));
  });

  bridge.add_service("mcp_stdio_stop", [&servers](const Json& args, const Caller&, Reply reply) {
    auto pid = pid_of(args);
    if (!pid) return reply(fail(pid.error()));
    auto killed = servers.kill(*pid);
    reply(killed ? Result(Json()) : Result(fail(killed.error())));
  });
}

}  // namespace kelt

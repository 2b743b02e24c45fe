#pragma once
// MCP servers that speak JSON-RPC over standard input and output: the host starts the configured
// command as an argument list (never through a shell), writes one message per line to it and
// relays every output line as an event on the caller's channel. The children passed in are the
// MCP servers' own, so the terminal's kill cannot reach them and closing the host stops them all.
#include "host/shell_service.h"

namespace kelt {

// Output lines past this are dropped with an Error event instead of being buffered without end.
inline constexpr size_t kMcpMaxLineBytes = 4 * 1024 * 1024;

// mcp_stdio_start {command: [program, args...], onEvent, cwd?} -> pid;
// mcp_stdio_send {pid, message} -> null; mcp_stdio_stop {pid} -> null.
void install_mcp_stdio_services(Bridge& bridge, ChildProcesses& servers, ChannelSink sink);

}  // namespace kelt

#pragma once
// The older MCP transport for the page: mcp_sse_open {serverId, url, onEvent} -> stream id, the
// stream's events relayed on the caller's channel, the server's token read here from the secret
// store by server id; mcp_sse_close {id} -> null.
#include "host/shell_service.h"
#include "mcp/sse_stream.h"

namespace kelt {

void install_mcp_sse_services(Bridge& bridge, McpSseStreams& streams, ChannelSink sink);

}  // namespace kelt

#pragma once
// One JSON-RPC message to an MCP server over streamable HTTP: POST, then the reply read as one JSON
// document or as an event stream of messages. The server's token goes out as a bearer header.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"

namespace kelt {

struct McpHttpPost {
  std::string url;
  std::string message;     // the JSON-RPC message (or batch) as text
  std::string session_id;  // empty before the server has named one
  std::string token;       // empty: no Authorization header
  std::chrono::milliseconds time_limit{60'000};
  size_t max_reply_bytes = 8 * 1024 * 1024;
};

// {"status", "session_id", "messages": [...]}; a status of 400 or more, a reply that is neither
// JSON nor an event stream, a reply past the size limit and a transport failure are errors.
Result post_mcp_message(const McpHttpPost& post);

// The command: the token is the secret stored under `server_id`, the time limit is clamped to
// between 1 second and 10 minutes (60 s when not given).
Result mcp_http_post(const std::string& server_id, const std::string& url, const std::string& message,
                     const std::string& session_id, std::optional<int32_t> timeout_ms);

}  // namespace kelt

/*
 * Registers the bridge services that open and close an MCP event stream for a page. Opening
 * replies with an id or an error, while the stream's messages travel separately through the sink.
 * The services hold the streams by reference, so that object must outlive them.
 */
#include "mcp/sse_service.h"

#include "config/secret_store.h"

namespace kelt {

void install_mcp_sse_services(Bridge& bridge, McpSseStreams& streams, ChannelSink sink) {
  bridge.add_service("mcp_sse_open", [&streams, sink](const Json& args, const Caller& caller, Reply reply) {
    for (const char* key : {"serverId", "url"})
      if (!args.contains(key) || !args[key].is_string()) return reply(fail(std::string("missing ") + key));
    if (!args.contains("onEvent") || !args["onEvent"].is_number_integer()) return reply(fail("missing onEvent channel"));
    const long long channel = args["onEvent"].get<long long>();
    std::string token;
    // An empty serverId means a server without a token, so the secret store is not asked.
    if (const auto id = args["serverId"].get<std::string>(); !id.empty()) {
      auto stored = get_secure_credential(id);
      if (!stored) return reply(fail(stored.error()));
      if (stored->is_string()) token = stored->get<std::string>();
    }
    // The callback runs on the stream's thread after this handler has returned, so it holds its
    // own copies of sink, caller and channel. The first message may even overtake the reply with
    // the id.
    auto opened = streams.open(args["url"].get<std::string>(), token,
                               [sink, caller, channel](Json message) { sink(caller, channel, std::move(message)); });
    reply(opened ? Result(Json(*opened)) : Result(fail(opened.error())));
  });

  bridge.add_service("mcp_sse_close", [&streams](const Json& args, const Caller&, Reply reply) {
    if (!args.contains("id") || !args["id"].is_number_integer()) return reply(fail("missing id"));
    auto closed = streams.close(args["id"].get<int>());
    reply(closed ? Result(Json()) : Result(fail(closed.error())));
  });
}

}  // namespace kelt

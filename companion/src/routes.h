#pragma once
#include "http_support.h"

#include <functional>

#include "http_support.h"
#include "services.h"

namespace companion {

class RequestCounts;

using Endpoint = std::function<Reply(const http::Request&)>;
// Adapts a handler that answers a Reply to the server's handler shape.
http::Server::Handler endpoint(Endpoint handler);

void add_account_routes(http::Server& server, Services& services);
void add_account_change_routes(http::Server& server, Services& services);
void add_chat_routes(http::Server& server, Services& services);
void add_task_routes(http::Server& server, Services& services);
void add_task_run_routes(http::Server& server, Services& services);
void add_slide_deck_routes(http::Server& server, Services& services);
void add_memory_routes(http::Server& server, Services& services);
void add_loop_routes(http::Server& server, Services& services);
void add_ceo_settings_routes(http::Server& server, Services& services);
void add_user_admin_routes(http::Server& server, Services& services);
void add_model_chat_routes(http::Server& server, Services& services);
void add_usage_routes(http::Server& server, Services& services, RequestCounts& request_counts);
void add_swarm_routes(http::Server& server, Services& services);
// The sandboxed command runner, the confined file writer and the development tool installer.
void add_sandbox_routes(http::Server& server, Services& services);

}  // namespace companion

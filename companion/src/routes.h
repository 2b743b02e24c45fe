#pragma once
#include <httplib.h>

#include <functional>

#include "http_support.h"
#include "services.h"

namespace companion {

using Endpoint = std::function<Reply(const httplib::Request&)>;
// Adapts a handler that answers a Reply to the server's handler shape.
httplib::Server::Handler endpoint(Endpoint handler);

void add_account_routes(httplib::Server& server, Services& services);
void add_account_change_routes(httplib::Server& server, Services& services);
void add_chat_routes(httplib::Server& server, Services& services);
void add_task_routes(httplib::Server& server, Services& services);
// Paths the interface knows that this service does not offer yet: 501.
void add_unavailable_routes(httplib::Server& server);

}  // namespace companion

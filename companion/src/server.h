#pragma once
#include "http_support.h"

#include <memory>

#include "services.h"

namespace companion {

class RequestCounts;

// The HTTP server with every route, the origin policy and JSON error answers in place; every
// answer is counted in `request_counts`.
std::unique_ptr<http::Server> make_server(Services& services, RequestCounts& request_counts, int threads);

}  // namespace companion

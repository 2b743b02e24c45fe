#pragma once
#include "http_support.h"

#include <memory>

#include "services.h"

namespace companion {

// The HTTP server with every route, the origin policy and JSON error answers in place.
std::unique_ptr<http::Server> make_server(Services& services, int threads);

}  // namespace companion

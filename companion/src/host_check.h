#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_support.h"

namespace companion {

// A page whose DNS name is rebound to this machine reaches the service with its own name in
// Host; only the loopback names and the configured ones are answered.
// `allowed`: extra names, lower case, IPv6 ones in brackets.
bool host_allowed(std::string_view host, const std::vector<std::string>& allowed);

// The refusal for a request's Host header, before any route runs: 400 when HTTP/1.1 sends none
// (or several), 421 for a name not allowed.
std::optional<Reply> refuse_host(const http::Request& request, const std::vector<std::string>& allowed);

}  // namespace companion

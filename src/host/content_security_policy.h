#pragma once
#include <string>
#include <string_view>

namespace kelt {

// The policy every interface page runs under: its own files, loopback servers, HTTPS hosts, and
// the companion service wherever its address points.
std::string content_security_policy(std::string_view companion_url);

}  // namespace kelt

#pragma once
#include <string>

namespace kelt {

// The policy every interface page runs under: its own files, loopback servers, HTTPS hosts.
const std::string& content_security_policy();

}  // namespace kelt

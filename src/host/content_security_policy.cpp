#include "host/content_security_policy.h"

#include "host/companion_address.h"

namespace kelt {

std::string content_security_policy(std::string_view companion_url) {
  std::string policy =
      "default-src 'self'; "
      "img-src 'self' asset: https://asset.localhost data: blob:; "
      "script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
      "style-src 'self' 'unsafe-inline'; "
      "frame-src 'self' http://127.0.0.1:* https://127.0.0.1:* http://localhost:* https://localhost:*; "
      "connect-src 'self' http://127.0.0.1:* https://127.0.0.1:* http://localhost:* https://localhost:* https:";
  // A companion on another machine over plain HTTP is reachable only when named.
  if (!companion_url.empty()) policy += " " + url_origin(companion_url);
  return policy;
}

}  // namespace kelt

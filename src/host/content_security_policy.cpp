#include "host/content_security_policy.h"

namespace kelt {

const std::string& content_security_policy() {
  static const std::string policy =
      "default-src 'self'; "
      "img-src 'self' asset: https://asset.localhost data: blob:; "
      "script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
      "style-src 'self' 'unsafe-inline'; "
      "frame-src 'self' http://127.0.0.1:* https://127.0.0.1:* http://localhost:* https://localhost:*; "
      "connect-src 'self' http://127.0.0.1:* https://127.0.0.1:* http://localhost:* https://localhost:* https:";
  return policy;
}

}  // namespace kelt

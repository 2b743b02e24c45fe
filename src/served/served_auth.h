#pragma once
// Who may talk to served mode: a browser on this machine that traded the printed one-time secret
// for the session cookie, on our own Host, and (for bridge calls) from our own Origin.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kelt {

std::string random_token();  // 32 random bytes as hex

class ServedAuth {
 public:
  ServedAuth(int port, std::string secret, std::string session);

  // Host header names the loopback address with our port.
  bool host_ok(std::string_view host) const;
  // Origin header is exactly the origin of the Host the request came to.
  bool origin_ok(std::string_view origin, std::string_view host) const;
  // Cookie header carries our session.
  bool session_ok(std::string_view cookie_header) const;
  // The first presentation of the secret answers the Set-Cookie value; any later one nothing.
  std::optional<std::string> trade_secret(std::string_view secret);

  std::string cookie_name() const;
  const std::string& secret() const { return secret_; }

 private:
  int port_;
  std::string secret_;
  std::string session_;
  std::mutex mutex_;
  bool traded_ = false;
};

}  // namespace kelt

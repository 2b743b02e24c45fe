#pragma once
// Served mode's HTTP side: the interface's files and the bridge for a browser on 127.0.0.1.
#include <memory>
#include <string>

#include "common/result.h"
#include "host/bridge.h"
#include "host/companion_address.h"
#include "host/resources.h"
#include "served/served_auth.h"
#include "served/served_events.h"

namespace kelt::http {
class Server;
}

namespace kelt {

inline constexpr int kDefaultServedPort = 1430;

class ServedServer {
 public:
  // `secret` empty: a fresh random one. `companion_url` is handed to the page (already checked).
  ServedServer(Bridge& bridge, const ResourceStore& resources, ServedEvents& events, std::string secret = {},
               std::string companion_url = kDefaultCompanionUrl);
  ~ServedServer();

  // Binds 127.0.0.1:`port` (0: any free port); answers the port bound.
  Expected<int> bind(int port);
  // Serves until stop(); call after bind().
  void listen();
  void stop();

  // The address to open first: it carries the one-time secret.
  std::string start_url() const;
  int port() const { return port_; }

 private:
  void routes();
  Bridge& bridge_;
  const ResourceStore& resources_;
  ServedEvents& events_;
  std::string secret_;
  std::string companion_url_;
  std::string policy_;
  std::string host_script_;
  int port_ = 0;
  std::unique_ptr<ServedAuth> auth_;
  std::unique_ptr<http::Server> server_;
};

}  // namespace kelt

/*
 * Reports whether a provider's host accepts a TCP connection within three seconds, with its
 * model-list URL; an offline host is still a normal result.
 */
#include "net/net_commands.h"
#include "net/probe_target.h"
#include "net/tcp_probe.h"

namespace kelt {

Result scan_ai_provider(const std::string& base_url) {
  const ProbeTarget target = probe_target(base_url);
  const bool online = tcp_connects_within(target.address, std::chrono::seconds(3));
  Json result = Json::object();
  result["status"] = online ? "online" : "offline";
  result["url"] = target.models_url;
  return result;
}

}  // namespace kelt

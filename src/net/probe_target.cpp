#include "net/probe_target.h"

namespace kelt {

ProbeTarget probe_target(std::string_view base_url) {
  std::string_view rest = base_url;
  while (rest.starts_with("https://")) rest.remove_prefix(8);
  while (rest.starts_with("http://")) rest.remove_prefix(7);
  const std::string_view host = rest.substr(0, rest.find('/'));

  ProbeTarget target;
  // A base URL given as "https://host" is probed on port 80 all the same: only reachability counts.
  target.address = host.find(':') != std::string_view::npos ? std::string(host) : std::string(host) + ":80";
  if (base_url.find("/v1") != std::string_view::npos) {
    std::string_view trimmed = base_url;
    while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    target.models_url = std::string(trimmed) + "/models";
  } else {
    target.models_url = std::string(base_url) + "/api/tags";
  }
  return target;
}

}  // namespace kelt

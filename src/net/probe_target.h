#pragma once
#include <string>
#include <string_view>

namespace kelt {

// Where a provider's base URL is probed ("host:port") and the URL that lists its models.
struct ProbeTarget {
  std::string address;
  std::string models_url;
};

ProbeTarget probe_target(std::string_view base_url);

}  // namespace kelt

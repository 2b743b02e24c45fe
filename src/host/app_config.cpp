/*
 * Settles which page the window starts on and which origin belongs to it, then adds the per-user
 * data and cache folders. A non-empty development address must pass loopback_dev_origin, which
 * cuts it down to its origin, while the start page keeps the full address. Otherwise index.html
 * must be among the resources.
 */
#include "host/app_config.h"

#include <glib.h>

#include <charconv>

namespace kelt {

Expected<std::string> loopback_dev_origin(std::string_view url) {
  constexpr std::string_view scheme = "http://";
  if (!url.starts_with(scheme)) return fail("the development server must be a plain http:// address");
  std::string_view rest = url.substr(scheme.size());
  const auto end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, end);
  // Everything before the last colon is the host and must match exactly: "localhost:1420" passes,
  // while "me@localhost:1420" yields "me@localhost" and is refused.
  const auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) return fail("the development server address needs a port");
  const auto host = authority.substr(0, colon);
  const auto port = authority.substr(colon + 1);
  if (host != "127.0.0.1" && host != "localhost")
    return fail("the development server must be on the loopback host (127.0.0.1 or localhost)");
  int n = 0;
  const auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
  // from_chars stops at the first character that is no digit, so "14x" parses as 14 but leaves ptr
  // short of the end.
  if (port.empty() || ec != std::errc() || ptr != port.data() + port.size() || n < 1 || n > 65535)
    return fail("the development server address has an invalid port");
  return std::string(scheme) + std::string(authority);
}

Expected<AppConfig> build_app_config(const ResourceStore& resources, const char* dev_url, bool automation) {
  AppConfig config;
  config.automation = automation;
  if (dev_url && *dev_url) {
    KELT_TRY(origin, loopback_dev_origin(dev_url));
    config.origin = origin;
    config.start_url = dev_url;
  } else {
    if (!resources.contains("index.html")) return fail("the interface resources have no index.html");
    config.origin = kAppOrigin;
    config.start_url = std::string(kAppOrigin) + "/index.html";
  }
  config.data_dir = std::string(g_get_user_data_dir()) + "/" + kProductName;
  config.cache_dir = std::string(g_get_user_cache_dir()) + "/" + kProductName;
  return config;
}

}  // namespace kelt

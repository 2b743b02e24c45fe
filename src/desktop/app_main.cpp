// kelt-code: the desktop program. With no arguments it opens the window; --serve serves the same
// interface and bridge to a browser on this machine.
//   kelt-code [--automation] [--companion-url URL]
//   kelt-code --serve [--port N] [--companion-url URL]
// The companion's address comes from --companion-url, else KELT_COMPANION_URL, else loopback port 3001.
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "host/app_config.h"
#include "host/companion_address.h"
#include "desktop/companion_service.h"
#include "desktop/desktop_window.h"
#include "host/resources.h"
#include "served/served_mode.h"
#include "served/served_server.h"

namespace {

int usage(int status) {
  (status ? std::cerr : std::cout) << "usage: kelt-code [--automation] [--companion-url URL]\n"
                                       "       kelt-code --serve [--port N] [--companion-url URL]\n";
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  bool serve = false, automation = false;
  int port = kelt::kDefaultServedPort;
  const char* companion_flag = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--serve") {
      serve = true;
    } else if (arg == "--automation") {
      automation = true;
    } else if (arg == "--port" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc() || ptr != value.data() + value.size() || port < 0 || port > 65535) return usage(2);
    } else if (arg == "--companion-url" && i + 1 < argc) {
      companion_flag = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      return usage(0);
    } else {
      return usage(2);
    }
  }

  const auto companion_url = kelt::choose_companion_url(companion_flag, std::getenv(kelt::kCompanionUrlVariable));
  if (!companion_url) {
    std::cerr << "kelt-code: " << companion_url.error() << '\n';
    return 2;
  }

  static const kelt::ResourceStore resources(kelt::embedded_files());
  if (serve) return kelt::run_served(resources, port, *companion_url);

  auto config = kelt::build_app_config(resources, std::getenv("KELT_DEV_URL"), automation);
  if (!config) {
    std::cerr << "kelt-code: cannot build the application configuration: " << config.error() << '\n';
    return 101;
  }
  config->companion_url = *companion_url;
  kelt::start_companion_service_in_background(*companion_url);
  return kelt::run_desktop(*config, resources);
}

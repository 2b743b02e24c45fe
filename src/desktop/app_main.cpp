// kelt-code: the desktop program. With no arguments it opens the window; --serve serves the same
// interface and bridge to a browser on this machine.
//   kelt-code [--automation]
//   kelt-code --serve [--port N]
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "host/app_config.h"
#include "desktop/desktop_window.h"
#include "host/resources.h"
#include "served/served_mode.h"
#include "served/served_server.h"

namespace {

int usage(int status) {
  (status ? std::cerr : std::cout) << "usage: kelt-code [--automation]\n       kelt-code --serve [--port N]\n";
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  bool serve = false, automation = false;
  int port = kelt::kDefaultServedPort;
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
    } else if (arg == "--help" || arg == "-h") {
      return usage(0);
    } else {
      return usage(2);
    }
  }

  static const kelt::ResourceStore resources(kelt::embedded_files());
  if (serve) return kelt::run_served(resources, port);

  auto config = kelt::build_app_config(resources, std::getenv("KELT_DEV_URL"), automation);
  if (!config) {
    std::cerr << "kelt-code: cannot build the application configuration: " << config.error() << '\n';
    return 101;
  }
  return kelt::run_desktop(*config, resources);
}

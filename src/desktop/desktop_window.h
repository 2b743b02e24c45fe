#pragma once
#include "host/app_config.h"
#include "host/resources.h"

namespace kelt {

// Opens window `main` and runs the GTK main loop until it closes; answers the exit status.
int run_desktop(const AppConfig& config, const ResourceStore& resources);

}  // namespace kelt

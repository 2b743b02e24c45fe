#pragma once
#include <string>

#include "host/resources.h"

namespace kelt {

// kelt-code --serve: no window, no display; the interface and its bridge on 127.0.0.1:`port`.
int run_served(const ResourceStore& resources, int port, const std::string& companion_url);

}  // namespace kelt

#pragma once
#include <webkit2/webkit2.h>

#include <string>

#include "host/resources.h"

namespace kelt {

// app://localhost/<path>: the compiled-in interface, with the content security policy as a header.
// `policy` must live as long as the program.
void register_app_scheme(WebKitWebContext* context, const ResourceStore& resources, const std::string& policy);

}  // namespace kelt

#pragma once
#include <webkit2/webkit2.h>

#include "host/resources.h"

namespace kelt {

// app://localhost/<path>: the compiled-in interface, with the content security policy as a header.
void register_app_scheme(WebKitWebContext* context, const ResourceStore& resources);

}  // namespace kelt

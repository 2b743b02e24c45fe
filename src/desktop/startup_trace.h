#pragma once
#include <webkit2/webkit2.h>

namespace kelt {

// With KELT_STARTUP_TRACE set, prints "startup <phase> <ms since the process started>" lines on
// stderr: where the time to the first painted screen goes. Otherwise does nothing.
bool startup_trace_enabled();
void startup_mark(const char* phase);
// Marks the view's load stages and, once loaded, the page's own first contentful paint.
void trace_view_startup(WebKitWebView* view);

}  // namespace kelt

#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kelt {

// The login screen's dark ground, which the window and the web view paint before any page does.
inline constexpr GdkRGBA kGroundColour = {2 / 255.0, 6 / 255.0, 23 / 255.0, 1.0};
void paint_ground(GtkWidget* window, WebKitWebView* view);

// Memory limits of the network process; takes effect for processes started after the call, so it
// comes before the first website data manager.
void limit_network_process_memory();
// A web context for one single-page application: no page or resource caches worth keeping, web
// processes that release memory as they grow.
WebKitWebContext* new_lean_web_context(WebKitWebsiteDataManager* data);
// Engine features the interface never uses stay off; compositing stays on the CPU where there is
// no graphics device to do it.
void use_lean_settings(WebKitWebView* view);

}  // namespace kelt

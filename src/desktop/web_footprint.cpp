/*
 * Lowers the memory WebKit uses and gives window and view one ground colour. The same pressure
 * thresholds, under different limits, go to the network process and to the web context; both have
 * to be in place before the processes they govern start. The view's settings then switch off
 * features and fall back to CPU painting when no render node is found.
 */
#include "desktop/web_footprint.h"

#include <glob.h>

#include <string>

namespace kelt {
namespace {

// The caller frees the result once it has been passed on. With a limit of 768 MB, caches are
// released from about 253 MB and the strict stage starts at 384 MB.
WebKitMemoryPressureSettings* pressure_settings(guint limit_mb) {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, limit_mb);
  // Release caches from a third of the limit, critical memory from a half; never kill the process.
  webkit_memory_pressure_settings_set_conservative_threshold(settings, 0.33);
  // Has to stay above the conservative threshold, or WebKit does not accept it.
  webkit_memory_pressure_settings_set_strict_threshold(settings, 0.5);
  webkit_memory_pressure_settings_set_kill_threshold(settings, 0);
  webkit_memory_pressure_settings_set_poll_interval(settings, 10);
  return settings;
}

// Without a GPU render node Mesa draws GL on the CPU (llvmpipe), which costs far more time and
// memory than WebKit's own CPU painting.
bool has_gpu_render_node() {
  glob_t found{};
  // Matches names such as renderD128. glob returns non-zero for no match and for errors, so both
  // count as no GPU; the zeroed struct keeps globfree valid in either case.
  const bool any = glob("/dev/dri/renderD*", GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

}  // namespace

void paint_ground(GtkWidget* window, WebKitWebView* view) {
  // Both layers need the colour: the window's shows until the view draws, and the view's until the
  // page paints.
  webkit_web_view_set_background_color(view, &kGroundColour);
  GtkCssProvider* css = gtk_css_provider_new();
  g_autofree gchar* colour = gdk_rgba_to_string(&kGroundColour);
  // For a window named `main` the rule begins "#main {", so the name must be set before this runs
  // and must be usable as a CSS identifier.
  const std::string rule = "#" + std::string(gtk_widget_get_name(window)) + " { background-color: " + colour + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

void limit_network_process_memory() {
  WebKitMemoryPressureSettings* settings = pressure_settings(192);
  webkit_website_data_manager_set_memory_pressure_settings(settings);
  webkit_memory_pressure_settings_free(settings);
}

WebKitWebContext* new_lean_web_context(WebKitWebsiteDataManager* data) {
  WebKitMemoryPressureSettings* settings = pressure_settings(768);
  // The context takes its data manager and pressure settings only at construction, hence
  // g_object_new.
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                  "memory-pressure-settings", settings, nullptr));
  webkit_memory_pressure_settings_free(settings);
  // The leanest of WebKit's cache models, trading repeated loads for memory.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

void use_lean_settings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  // The page cache keeps left pages alive for going back, which costs memory for each one.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_html5_database(settings, FALSE);
  if (!has_gpu_render_node())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace kelt

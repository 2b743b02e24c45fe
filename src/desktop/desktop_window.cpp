/*
 * Builds the program's window around a web view and runs it until it closes. The web context comes
 * first, then the view with its message handler, and the page starts loading before the window
 * exists; services and signals are connected before the main loop runs, so nothing the page sends
 * is missed. Requests reach the services through the bridge, and events from child processes and
 * streams go back through the desktop transport to a channel. A close from the page or a Unix
 * signal destroys the window, whose destroy handler ends the loop and leads to the ordered
 * teardown.
 */
#include "desktop/desktop_window.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>

#include "host/background_pool.h"
#include "host/bridge.h"
#include "desktop/bridge_desktop.h"
#include "desktop/desktop_dialogs.h"
#include "host/event_loop.h"
#include "desktop/link_policy.h"
#include "host/opener.h"
#include "host/shell_service.h"
#include "mcp/sse_service.h"
#include "mcp/stdio_service.h"
#include "desktop/startup_trace.h"
#include "desktop/uri_scheme.h"
#include "desktop/web_footprint.h"
#include "desktop/web_sandbox.h"
#include "host/content_security_policy.h"
#include "process/child_process.h"

namespace kelt {
namespace {

// Callbacks get a pointer to this and read the fields when they run: automation is connected while
// `view` is still null.
struct Window {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

// WebDriver asks for a browsing context: it is the window we already have.
void allow_automation(WebKitWebContext* context, Window& w) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                     // WebKit accepts the application info only while automation-started is being
                     // emitted, so it is set here and not later.
                     WebKitApplicationInfo* info = webkit_application_info_new();
                     webkit_application_info_set_name(info, kProductName);
                     webkit_application_info_set_version(info, 1, 0, 0);
                     webkit_automation_session_set_application_info(session, info);
                     webkit_application_info_unref(info);
                     g_signal_connect(session, "create-web-view",
                                      G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                                        // WebKit expects a view built with
                                        // is-controlled-by-automation, which run_desktop sets from
                                        // the same config flag that leads here.
                                        return static_cast<Window*>(data)->view;
                                      }),
                                      data);
                   }),
                   &w);
}

}  // namespace

int run_desktop(const AppConfig& config, const ResourceStore& resources) {
  startup_mark("desktop-start");
  WebSandboxProbe sandbox;
  // gtk_init would end the process itself when no display opens; this variant returns, so the
  // message can name the alternatives and the caller gets status 1.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "kelt-code: cannot open a display (set DISPLAY or WAYLAND_DISPLAY, or use --serve)\n";
    return 1;
  }
  g_set_prgname(kProductName);
  g_set_application_name(kWindowTitle);
  startup_mark("gtk-init");

  // Locals are destroyed in reverse order: the desktop transport goes before the bridge it refers
  // to, and the bridge before the pool and loop it was built on.
  EventLoop loop;
  BackgroundPool pool(4);
  Bridge bridge(loop, pool);
  DesktopBridge desktop(bridge, config.origin, config.companion_url);
  // The app scheme keeps a reference to this string, so it has to stay alive while the context can
  // still serve requests.
  const std::string policy = content_security_policy(config.companion_url);
  Window w;

  // Must come before the data manager is created: WebKit promises these settings only to network
  // processes of managers made afterwards.
  limit_network_process_memory();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", config.data_dir.c_str(), "base-cache-directory", config.cache_dir.c_str(), nullptr);
  WebKitWebContext* context = new_lean_web_context(data);
  // The context took its own reference through the property, so the local one is dropped; the
  // content manager is treated the same way below.
  g_object_unref(data);
  sandbox.apply(context);
  register_app_scheme(context, resources, policy);
  if (config.automation) allow_automation(context, w);
  startup_mark("context-created");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  desktop.attach(content);

  // These properties can be set only at construction, which is why the view is made with
  // g_object_new and after both the context and the attached content manager.
  w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                        "is-controlled-by-automation", config.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  desktop.set_view(w.view);
  use_lean_settings(w.view);
  trace_view_startup(w.view);
  // Starting the page now starts the web process, which then gets ready while the window is built;
  // what it reports arrives through the main loop, after every handler below is connected.
  webkit_web_view_load_uri(w.view, config.start_url.c_str());
  startup_mark("view-created");

  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(w.window, kWindowLabel);
  gtk_window_set_role(GTK_WINDOW(w.window), kWindowLabel);
  gtk_window_set_title(GTK_WINDOW(w.window), kWindowTitle);
  gtk_window_set_default_size(GTK_WINDOW(w.window), kWindowWidth, kWindowHeight);
  gtk_window_set_resizable(GTK_WINDOW(w.window), TRUE);
  gtk_window_set_icon_name(GTK_WINDOW(w.window), kProductName);
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
  // Relies on the widget name given above, because the style rule selects the window by it.
  paint_ground(w.window, w.view);

  // The window shell's components, in order: link opener, dialogs, child processes.
  use_link_policy(w.view);
  bridge.add_service("plugin:opener|open_url", [](const Json& args, const Caller&, Reply reply) {
    if (!args.contains("url") || !args["url"].is_string()) return reply(fail("missing url"));
    auto opened = open_with_desktop(args["url"].get<std::string>());
    reply(opened ? Result(Json()) : fail(opened.error()));
  });
  use_native_script_dialogs(w.view, GTK_WINDOW(w.window));
  install_dialog_services(bridge, GTK_WINDOW(w.window));
  // Held by pointer so that the teardown after the main loop can destroy it at a chosen moment,
  // while the transport its callback captures by reference still exists.
  auto children = std::make_unique<ChildProcesses>();
  install_shell_services(bridge, *children, [&desktop](const Caller&, long long channel, Json message) {
    desktop.emit(channel, message);
  });
  auto mcp_streams = std::make_unique<McpSseStreams>();
  install_mcp_sse_services(bridge, *mcp_streams, [&desktop](const Caller&, long long channel, Json message) {
    desktop.emit(channel, message);
  });
  // A set apart from the shell's children: the destroy handler below kills only the shell's, and
  // this one lasts until its reset after the loop.
  auto mcp_servers = std::make_unique<ChildProcesses>();
  install_mcp_stdio_services(bridge, *mcp_servers, [&desktop](const Caller&, long long channel, Json message) {
    desktop.emit(channel, message);
  });

  // The page's window.close() arrives as this signal; destroying the window sends it down the same
  // path as any other close.
  g_signal_connect(w.view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer window) {
                     gtk_widget_destroy(GTK_WIDGET(window));
                   }),
                   w.window);
  g_signal_connect(w.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<ChildProcesses*>(data)->kill_all();
                     gtk_main_quit();
                   }),
                   children.get());

  // Asked to stop from outside: close the window the ordinary way, children included.
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    g_unix_signal_add(signal, +[](gpointer window) {
      // g_unix_signal_add delivers the signal as a main-loop callback, so GTK may be called here,
      // which a plain signal handler must not do. Each source is removed after its first run.
      gtk_widget_destroy(GTK_WIDGET(window));
      return gboolean(G_SOURCE_REMOVE);
    }, w.window);

  gtk_widget_show_all(w.window);
  gtk_widget_grab_focus(GTK_WIDGET(w.view));
  startup_mark("window-shown");
  gtk_main();

  // The view went with the window, so its pointer is cleared before the resets below, during which
  // reader threads may still be finishing.
  desktop.set_view(nullptr);
  children.reset();  // kills what is left and waits for the reader threads
  mcp_servers.reset();
  mcp_streams.reset();
  g_object_unref(context);
  return 0;
}

}  // namespace kelt

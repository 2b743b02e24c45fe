/*
 * Runs the program without a window: it installs the host services on a bridge, serves that bridge
 * over HTTP and waits in a GLib main loop until a signal or the end of the server stops it.
 * Messages from the shell and MCP services go into one ServedEvents under the caller's client id,
 * which is how they reach the right page. The HTTP server has a thread of its own beside the main
 * loop.
 */
#include "served/served_mode.h"

#include <glib-unix.h>
#include <glib.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "host/background_pool.h"
#include "host/bridge.h"
#include "host/event_loop.h"
#include "host/opener.h"
#include "served/served_events.h"
#include "served/served_server.h"
#include "host/shell_service.h"
#include "mcp/sse_service.h"
#include "mcp/stdio_service.h"
#include "process/child_process.h"

namespace kelt {

int run_served(const ResourceStore& resources, int port, const std::string& companion_url) {
  GMainLoop* main_loop = g_main_loop_new(nullptr, FALSE);
  EventLoop loop;
  BackgroundPool pool(4);
  Bridge bridge(loop, pool);
  // The service callbacks below hold this by reference, so it must outlive the children and
  // streams that call them.
  ServedEvents events;
  auto children = std::make_unique<ChildProcesses>();
  install_shell_services(bridge, *children, [&events](const Caller& caller, long long channel, Json message) {
    events.publish(caller.client, channel, message);
  });
  auto mcp_streams = std::make_unique<McpSseStreams>();
  install_mcp_sse_services(bridge, *mcp_streams, [&events](const Caller& caller, long long channel, Json message) {
    events.publish(caller.client, channel, message);
  });
  auto mcp_servers = std::make_unique<ChildProcesses>();
  install_mcp_stdio_services(bridge, *mcp_servers, [&events](const Caller& caller, long long channel, Json message) {
    events.publish(caller.client, channel, message);
  });
  bridge.add_service("plugin:dialog|open", [](const Json&, const Caller&, Reply reply) {
    reply(fail("the folder chooser is only available in the desktop window"));
  });
  // The page opens the link itself once the host's rule has allowed it.
  bridge.add_service("plugin:opener|open_url", [](const Json& args, const Caller&, Reply reply) {
    const auto url = args.contains("url") && args["url"].is_string() ? args["url"].get<std::string>() : std::string();
    auto allowed = check_openable_url(url);
    reply(allowed ? Result(Json()) : Result(fail(allowed.error())));
  });

  ServedServer server(bridge, resources, events, {}, companion_url);
  if (auto bound = server.bind(port); !bound) {
    std::cerr << "kelt-code: " << bound.error() << '\n';
    return 1;
  }
  std::cout << "kelt-code serving the interface; open " << server.start_url() << std::endl;

  // GLib runs these callbacks from the main loop and not in signal context, so quitting the loop
  // here is allowed.
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    g_unix_signal_add(signal, +[](gpointer l) {
      g_main_loop_quit(static_cast<GMainLoop*>(l));
      return gboolean(G_SOURCE_REMOVE);
    }, main_loop);

  // listen() blocks until the server stops. The posted quit then ends the main loop too, so a
  // server that stops by itself does not leave the process waiting.
  std::thread http([&] {
    server.listen();
    loop.post([main_loop] { g_main_loop_quit(main_loop); });
  });
  g_main_loop_run(main_loop);
  // The order matters: stop() lets listen() return so that the join can finish, and the process
  // and stream owners go after that, while events and the bridge still exist.
  server.stop();
  http.join();
  children.reset();
  mcp_servers.reset();
  mcp_streams.reset();
  g_main_loop_unref(main_loop);
  return 0;
}

}  // namespace kelt

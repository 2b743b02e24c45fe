#pragma once
// The scripts that give the interface window.__KELT_HOST__.
#include <string>
#include <string_view>

namespace kelt {

// Script world of the window's relay; only our own scripts ever run in it.
inline constexpr const char* kRelayWorld = "kelt-bridge";
// Name of the script message handler, registered in the relay world only.
inline constexpr const char* kMessageHandler = "kelt";

// Page world of the window's top document, only on `origin`: defines __KELT_HOST__, which also
// carries the companion service's address (`companion_url`, already checked).
std::string desktop_page_script(std::string_view origin, std::string_view companion_url);
// Relay world of the window's top document, only on `origin`: carries calls to the handler.
std::string desktop_relay_script(std::string_view origin);

// Served mode: /__kelt/host.js, talking to the same origin over HTTP and server-sent events.
std::string served_host_script(std::string_view companion_url);
// Puts the served host script ahead of every other script of the entry page.
std::string with_served_host_script(std::string_view index_html);

}  // namespace kelt

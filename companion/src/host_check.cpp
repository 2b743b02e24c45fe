/*
 * Decides from the Host header whether a request gets an answer. refuse_host first counts the
 * headers, then host_allowed reduces the value to a lower-case name without its port and looks for
 * it among the loopback names and the configured ones. A malformed value becomes an empty name,
 * which is refused just like an unknown one.
 */
#include "host_check.h"

#include <algorithm>
#include <cctype>

namespace companion {
namespace {

bool all_digits(std::string_view text) {
  // Only the shape is checked, one to five digits; the port's value plays no part in the decision.
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The name part of "name[:port]" or "[v6][:port]" in lower case; empty when malformed.
std::string host_name(std::string_view host) {
  std::string_view name = host, port;
  if (host.starts_with('[')) {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return "";
    // The brackets stay in the name: "[::1]:8080" gives "[::1]", the form host_allowed compares
    // with.
    name = host.substr(0, close + 1);
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (!rest.starts_with(':')) return "";
      port = rest.substr(1);
      if (!all_digits(port)) return "";
    }
  } else if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    // Cuts at the first colon, so IPv6 without brackets fails: "::1" leaves ":1" as the port,
    // which is not all digits.
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
    if (!all_digits(port)) return "";
  }
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

bool host_allowed(std::string_view host, const std::vector<std::string>& allowed) {
  const std::string name = host_name(host);
  if (name.empty()) return false;
  if (name == "localhost" || name == "127.0.0.1" || name == "[::1]") return true;
  return std::find(allowed.begin(), allowed.end(), name) != allowed.end();
}

std::optional<Reply> refuse_host(const http::Request& request, const std::vector<std::string>& allowed) {
  const size_t count = request.headers.count("Host");
  if (count > 1 || (count == 0 && request.minor_version >= 1)) {
    return error_reply(400, "La petición debe llevar una sola cabecera Host.");
  }
  if (count == 1 && !host_allowed(request.get_header_value("Host"), allowed)) {
    return error_reply(421, "Este servicio no atiende ese nombre de servidor (cabecera Host).");
  }
  return std::nullopt;
}

}  // namespace companion

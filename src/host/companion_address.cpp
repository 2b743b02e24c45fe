/*
 * Settles on one companion address and reduces addresses to origins. choose_companion_url picks
 * the source and passes a given flag or environment value through parse_companion_url, while the
 * built-in default is returned as it stands. A refusal comes back as an error that quotes the
 * input.
 */
#include "host/companion_address.h"

#include <algorithm>
#include <cctype>

namespace kelt {
namespace {

// Unreserved characters plus those a host, port and path use; nothing that could close a quoted
// string in a script or a header.
bool allowed_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || std::string_view("-._~:/[]%").find(c) != std::string_view::npos;
}

}  // namespace

Expected<std::string> parse_companion_url(std::string_view url) {
  const auto bad = [&](std::string_view why) {
    return fail("invalid companion address \"" + std::string(url) + "\": " + std::string(why));
  };
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return bad("it must start with http:// or https://");
  }
  if (url.size() > 2048) return bad("it is too long");
  if (!std::ranges::all_of(url, allowed_char)) return bad("it may not hold a query, a fragment, a user or spaces");
  const std::string_view authority = rest.substr(0, rest.find('/'));
  if (authority.empty() || authority.front() == ':') return bad("it names no host");
  // The last colon starts the port unless the authority ends in a bracket: "[::1]:3001" gives
  // "3001", while "[::1]" has no port to check.
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos && authority.back() != ']') {
    const std::string_view port = authority.substr(colon + 1);
    // At most five digits reach stoi, so it cannot overflow; "70000" gets that far and fails the
    // range test.
    if (port.empty() || port.size() > 5 || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(std::string(port)) > 65535)
      return bad("its port is not a number from 0 to 65535");
  }
  std::string normal(url);
  while (normal.back() == '/') normal.pop_back();
  return normal;
}

Expected<std::string> choose_companion_url(const char* flag_value, const char* environment_value) {
  if (flag_value) return parse_companion_url(flag_value);
  // An empty variable counts as unset, but an empty flag is parsed and refused.
  if (environment_value && *environment_value) return parse_companion_url(environment_value);
  return std::string(kDefaultCompanionUrl);
}

std::string url_origin(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const auto path = url.find('/', scheme_end + 3);
  return std::string(url.substr(0, path));
}

}  // namespace kelt

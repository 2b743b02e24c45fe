/*
 * Decides by scheme whether a URL may be opened and, if so, starts the desktop's opener on it.
 * open_with_desktop repeats the check itself, so its callers need not check first.
 */
#include "host/opener.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "process/launch.h"

namespace kelt {
namespace {

constexpr std::array<std::string_view, 4> kOpenableSchemes = {"http:", "https:", "mailto:", "tel:"};
constexpr const char* kNotAllowed = "URL not allowed: only http, https, mailto and tel addresses can be opened";

// The desktop's default opener: the user's handler for the URL's scheme.
constexpr const char* kOpener = "xdg-open";

}  // namespace

bool is_openable_url(std::string_view url) {
  return std::any_of(kOpenableSchemes.begin(), kOpenableSchemes.end(), [url](std::string_view scheme) {
    // A bare scheme such as "tel:" is refused because nothing follows it.
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  });
}

Expected<void> check_openable_url(std::string_view url) {
  if (!is_openable_url(url)) return fail(kNotAllowed);
  return {};
}

Expected<void> open_with_desktop(std::string_view url) {
  KELT_CHECK(check_openable_url(url));
  const std::string u(url);
  if (auto started = start_detached({kOpener, u}); !started)
    return fail("cannot open " + u + ": " + started.error().text());
  return {};
}

}  // namespace kelt

/*
 * Passes a URL to the desktop's default application through GIO, but only after its scheme matches
 * a short fixed list.
 */
#include "main/opener.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace kelt {

bool is_openable_url(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kSchemes = {"http:", "https:", "mailto:", "tel:"};
  return std::any_of(kSchemes.begin(), kSchemes.end(), [url](std::string_view scheme) {
    // Refuses a bare scheme such as "tel:" and keeps the index below in range.
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  });
}

Expected<void> open_with_desktop(std::string_view url) {
  if (!is_openable_url(url))
    return fail("URL not allowed: only http, https, mailto and tel addresses can be opened");
  GError* error = nullptr;
  // GIO needs a NUL-terminated string, which a string_view does not promise.
  const std::string u(url);
  if (!g_app_info_launch_default_for_uri(u.c_str(), nullptr, &error)) {
    // Copied out before the GError that owns the text is freed.
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("cannot open " + u + ": " + message);
  }
  return {};
}

}  // namespace kelt

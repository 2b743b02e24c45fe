/*
 * Sets an environment variable that turns WebKit's compositing off when /dev/dri lists no render
 * node, unless the variable already has a value.
 */
#include "main/render_policy.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace kelt {

bool has_gpu_render_node() {
  // With the error_code, a missing /dev/dri gives an empty listing and so false, not an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;
}

void choose_compositing_mode() {
  if (g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") || has_gpu_render_node()) return;
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
}

}  // namespace kelt

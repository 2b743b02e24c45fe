#pragma once
#include <webkit2/webkit2.h>

namespace kelt {

// Links that want a new window (target _blank, window.open, Ctrl/Shift-click) never open inside
// the program: http, https, mailto and tel go to the desktop's default handler, the rest nowhere.
void use_link_policy(WebKitWebView* view);

}  // namespace kelt

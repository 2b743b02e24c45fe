#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/bridge.h"

namespace kelt {

// alert/confirm as native message boxes (left to WebKit while automation drives the view).
void use_native_script_dialogs(WebKitWebView* view, GtkWindow* parent);
// plugin:dialog|open: the folder (or file) chooser.
void install_dialog_services(Bridge& bridge, GtkWindow* parent);

}  // namespace kelt

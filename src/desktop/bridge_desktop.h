#pragma once
// The window's transport: a script message handler with reply in the relay world, reached only
// from the top document of our own origin; child-process events go back through the relay.
#include <webkit2/webkit2.h>

#include <string>

#include "host/bridge.h"

namespace kelt {

class DesktopBridge {
 public:
  DesktopBridge(Bridge& bridge, std::string origin, std::string companion_url);
  // Installs the scripts and the handler; call before the view loads anything.
  void attach(WebKitUserContentManager* manager);
  void set_view(WebKitWebView* view) { view_ = view; }
  // Thread-safe: delivers {event, payload} to the page's handlers of `channel`.
  void emit(long long channel, const Json& message);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  bool from_our_origin() const;
  Bridge& bridge_;
  std::string origin_;
  std::string companion_url_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace kelt

/*
 * Connects the page in the desktop window with the command bridge. Two scripts are injected: one
 * in the page's own world, and a relay in a separate script world, where the message handler is
 * registered. A request comes in through the handler, is checked for origin and decoded, and its
 * answer goes back through the saved reply. Messages from the host travel the other way as a
 * script call run in the relay's world.
 */
#include "desktop/bridge_desktop.h"

#include "core/bridge_request.h"
#include "host/host_scripts.h"

namespace kelt {

// The origin must have no trailing slash, because from_our_origin expects one right after it.
DesktopBridge::DesktopBridge(Bridge& bridge, std::string origin, std::string companion_url)
    : bridge_(bridge), origin_(std::move(origin)), companion_url_(std::move(companion_url)) {}

// Call before the page loads, since both scripts run at document start. The manager gets a raw
// pointer to this object, which must outlive the signal connection.
void DesktopBridge::attach(WebKitUserContentManager* manager) {
  const std::string page_source = desktop_page_script(origin_, companion_url_);
  WebKitUserScript* page = webkit_user_script_new(page_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  const std::string relay_source = desktop_relay_script(origin_);
  WebKitUserScript* relay =
      webkit_user_script_new_for_world(relay_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kRelayWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, relay);
  webkit_user_content_manager_add_script(manager, page);
  // The manager holds its own references, so these are dropped.
  webkit_user_script_unref(relay);
  webkit_user_script_unref(page);
  // Connected before the handler is registered, so that no message arrives without a listener.
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kMessageHandler).c_str(),
                   G_CALLBACK(&DesktopBridge::on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandler, kRelayWorld);
}

bool DesktopBridge::from_our_origin() const {
  if (!view_) return false;
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri) return false;
  const std::string_view u(uri);
  return u.starts_with(origin_) && u.size() > origin_.size() && u[origin_.size()] == '/';
}

gboolean DesktopBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer self_ptr) {
  auto* self = static_cast<DesktopBridge*>(self_ptr);
  // Tested on each message, because the view may have moved to another address since the scripts
  // were added.
  if (!self->from_our_origin() || !jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "the bridge is not available here");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  auto request = decode_bridge_request(text);
  g_free(text);
  if (!request) {
    webkit_script_message_reply_return_error_message(reply, request.error().c_str());
    return TRUE;
  }
  // The answer may come after this function returns, so the reply and the context each get a
  // reference, released once the answer is sent.
  webkit_script_message_reply_ref(reply);
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  EventLoop& loop = self->bridge_.loop();
  self->bridge_.invoke(std::move(request->cmd), std::move(request->args), Caller{},
                       [reply, context, &loop](Result result) {
                         // The envelope is built as text on the thread that finished the command,
                         // leaving only the JavaScript work to the main loop.
                         auto answer = [reply, context, envelope = Bridge::envelope(result)] {
                           JSCValue* value = jsc_value_new_string(context, envelope.c_str());
                           webkit_script_message_reply_return_value(reply, value);
                           g_object_unref(value);
                           g_object_unref(context);
                           webkit_script_message_reply_unref(reply);
                         };
                         // Background commands answer from the pool: the reply goes back on the main loop.
                         if (g_main_context_is_owner(g_main_context_default()))
                           answer();
                         else
                           loop.post(std::move(answer));
                       });
  // TRUE tells WebKit the message is handled, even if the reply comes later.
  return TRUE;
}

void DesktopBridge::emit(long long channel, const Json& message) {
  // Encoded twice: {"a":1} becomes text, then a quoted literal "{\"a\":1}" that the script passes
  // as one string argument. The second pass escapes non-ASCII characters, and bytes that are not
  // UTF-8 are replaced instead of throwing.
  const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string script = "__keltDeliver(" + std::to_string(channel) + "," +
                       Json(body).dump(-1, ' ', true, Json::error_handler_t::replace) + ")";
  // The script runs later on the loop, so this object must still exist then.
  bridge_.loop().post([this, script = std::move(script)] {
    // Checked when the script is due, not when it was queued: if the page has gone elsewhere
    // meanwhile, the message is dropped.
    if (!view_ || !from_our_origin()) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), gssize(script.size()), kRelayWorld, nullptr, nullptr,
                                        nullptr, nullptr);
  });
}

}  // namespace kelt

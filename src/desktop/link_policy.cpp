/*
 * Sends links that ask for a window of their own to the desktop and cancels them in the view.
 * WebKit asks through decide-policy before it navigates: new-window requests and modified clicks
 * are handed over, the rest falls to its default. The create signal is the second stop, where a
 * null answer refuses a new view.
 */
#include "desktop/link_policy.h"

#include "host/opener.h"

namespace kelt {
namespace {

// Whether the URL may leave the web view is open_with_desktop's rule, the same as for open_url.
void hand_over(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  if (const char* uri = webkit_uri_request_get_uri(request)) (void)open_with_desktop(uri);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    hand_over(webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    // Handing the link over does not stop WebKit; ignoring the decision does, and TRUE keeps other
    // handlers from deciding again.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const bool link_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    // Either key is enough, as the masked value only has to be non-zero. A script's navigation
    // while Ctrl is held is no link click and stays in the view.
    if (link_click && (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK))) {
      hand_over(action);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

void use_link_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // window.open and friends never get a second web view.
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
}

}  // namespace kelt

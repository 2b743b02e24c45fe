#include "desktop/uri_scheme.h"

#include <libsoup/soup.h>

#include <string>


namespace kelt {
namespace {

struct SchemeSource {
  const ResourceStore& resources;
  const std::string& policy;
};

// `body` must not be null and must not be a caller's local: the stream reads its bytes in place,
// possibly after this returns. The policy and content type are copied into the response, so they
// may be temporary.
void respond(WebKitURISchemeRequest* request, const std::string& policy, const std::string* body,
             const char* content_type, int status) {
  // The body outlives the stream: resources are cached for the life of the program.
  GInputStream* stream = g_memory_input_stream_new_from_data(body->data(), gssize(body->size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(body->size()));
  webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  // Setting the header set replaces the content type given above; without it nosniff drops styles.
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // Lets CORS requests from the interface's own origin read the answer; the engine refuses it to
  // other origins.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "app://localhost");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request and the response hold their own references by now, so the local ones end here.
  g_object_unref(response);
  g_object_unref(stream);
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* source = static_cast<const SchemeSource*>(user_data);
  // Static because the stream may still read it after this handler has returned.
  static const std::string not_found = "Not found\n";
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Only our own host; app://anything-else does not exist.
  if (!g_str_has_prefix(uri, "app://localhost/")) return respond(request, source->policy, &not_found, "text/plain", 404);
  auto resource = source->resources.find(webkit_uri_scheme_request_get_path(request));
  if (!resource) return respond(request, source->policy, &not_found, "text/plain", 404);
  // The type goes through a std::string to be null-terminated; that temporary lives until respond
  // returns, which is long enough.
  respond(request, source->policy, resource->body.get(), std::string(resource->content_type).c_str(), 200);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const ResourceStore& resources, const std::string& policy) {
  // Registered once for the program's life.
  auto* source = new SchemeSource{resources, policy};
  webkit_web_context_register_uri_scheme(context, "app", on_request, source,
                                         [](gpointer data) { delete static_cast<SchemeSource*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marked secure, the scheme is not treated as insecure content; marked CORS-enabled, it can be
  // the target of CORS requests, which the header set in respond then decides.
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

}  // namespace kelt

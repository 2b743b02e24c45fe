/*
 * Sends one JSON-RPC message with a blocking libcurl POST and returns the messages of the reply.
 * While the transfer runs, curl hands headers and body to two callbacks that fill a shared
 * Exchange. An event stream is parsed as it arrives and cut off once the requests are answered,
 * whereas a plain body is collected and parsed at the end. Because the callbacks stop curl on
 * purpose, their flags are needed to read its result code correctly.
 */
#include "mcp/http_post.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

#include "common/bounded_json.h"
#include "common/utf8.h"
#include "config/secret_store.h"
#include "mcp/event_stream_reader.h"

namespace kelt {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return std::string(s);
}

// The ids of the requests in the message: the reply is complete once each has its response.
std::set<std::string> request_ids(const Json& message) {
  std::set<std::string> ids;
  auto add = [&](const Json& m) {
    // Ids are kept as dumped JSON, so the number 1 and the string "1" stay different. A
    // notification has no id, and a message made only of those gives an empty set.
    if (m.is_object() && m.contains("method") && m.contains("id") && !m["id"].is_null()) ids.insert(m["id"].dump());
  };
  if (message.is_array())
    for (const auto& m : message) add(m);
  else
    add(message);
  return ids;
}

// What curl's callbacks gather during one POST, reached through their user pointer. The same limit
// applies to a plain body as a whole and, on a stream, to each event separately.
struct Exchange {
  size_t max_bytes;
  std::set<std::string> waiting;
  int status = 0;
  std::string session_id;
  std::string content_type;
  std::string body;  // a JSON reply, or the first bytes of an error reply
  EventStreamReader events;
  Json messages = Json::array();
  bool too_large = false;
  bool complete = false;  // every request answered on the event stream: stop reading
  // Why an event could not be parsed. Reading goes on after it, but the post then fails even if
  // other messages were good.
  std::string bad_event;

  explicit Exchange(size_t max) : max_bytes(max), events(max) {}

  // on_header stores the type in lower case, and the prefix test lets parameters such as ";
  // charset=utf-8" follow.
  bool is_stream() const { return content_type.starts_with("text/event-stream"); }

  void take(const StreamEvent& event) {
    if (event.name != "message" || trimmed(event.data).empty()) return;
    auto parsed = parse_bounded_json(event.data);
    if (!parsed) {
      bad_event = describe(parsed.error());
      return;
    }
    // Only a response has an id and no method. With 7 waiting, {"id":7,"result":{}} settles it,
    // but a server's own request {"id":7,"method":"ping"} does not; both are passed on.
    if (parsed->is_object() && parsed->contains("id") && !parsed->contains("method"))
      waiting.erase((*parsed)["id"].dump());
    messages.push_back(std::move(*parsed));
  }
};

// curl calls this for each header line, and the data has no terminating zero, hence the explicit
// length. Returning anything but the full size would abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {  // a new response (after a 100 Continue, say): start afresh
    x.session_id.clear();
    x.content_type.clear();
  }
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    const std::string name = lower(line.substr(0, colon));
    if (name == "mcp-session-id") x.session_id = trimmed(line.substr(colon + 1));
    if (name == "content-type") x.content_type = lower(trimmed(line.substr(colon + 1)));
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::string_view bytes(data, size * count);
  if (x.status == 0) x.status = -1;  // unknown until curl says; the body is read the same way
  if (x.is_stream()) {
    if (!x.events.feed(bytes, [&](const StreamEvent& e) { x.take(e); })) {
      x.too_large = true;
      // Taking fewer bytes than offered makes curl stop with CURLE_WRITE_ERROR; too_large and
      // complete tell the two reasons apart afterwards.
      return 0;
    }
    // If the post held no request, nothing is waiting from the start, so at least one message must
    // have arrived before the stream is cut off.
    if (x.waiting.empty() && !x.messages.empty()) {
      x.complete = true;
      return 0;
    }
    return bytes.size();
  }
  // Checked before appending, so the stored body never grows past the limit.
  if (x.body.size() + bytes.size() > x.max_bytes) {
    x.too_large = true;
    return 0;
  }
  x.body.append(bytes);
  return bytes.size();
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Posts may start on several threads at once; call_once makes the others wait until the global
// setup is finished.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string seconds_text(std::chrono::milliseconds ms) {
  // Cuts to tenths without rounding: 1500 ms gives 15 and "1.5", 60000 ms gives 600 and "60", and
  // 1999 ms gives "1.9".
  const auto tenths = ms.count() / 100;
  return tenths % 10 == 0 ? std::to_string(tenths / 10) : std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

Result post_mcp_message(const McpHttpPost& post) {
  // An address without "://" yields an empty scheme, which the next line refuses.
  const std::string scheme = lower(post.url.substr(0, post.url.find("://") == std::string::npos ? 0 : post.url.find("://")));
  if (scheme != "http" && scheme != "https") return fail("Dirección MCP no válida: " + post.url);
  // Parsed to check it and to find its request ids; what goes out is the original text, unchanged.
  auto message = parse_bounded_json(post.message);
  if (!message) return fail("Mensaje MCP no válido: " + describe(message.error()));
  // A line break inside a value would end the header early and turn the rest into a header of its
  // own.
  if (post.session_id.find_first_of("\r\n") != std::string::npos || post.token.find_first_of("\r\n") != std::string::npos)
    return fail("Mensaje MCP no válido: cabecera con salto de línea");

  init_curl_once();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return fail("No se pudo conectar con el servidor MCP: libcurl no disponible");
  std::unique_ptr<curl_slist, ListDeleter> headers;
  // curl_slist_append returns the head of the list it was given, so ownership is released first
  // and taken back afterwards; otherwise reset() would free a list still in use.
  auto add_header = [&](const std::string& h) { headers.reset(curl_slist_append(headers.release(), h.c_str())); };
  add_header("Content-Type: application/json");
  add_header("Accept: application/json, text/event-stream");
  if (!post.session_id.empty()) add_header("Mcp-Session-Id: " + post.session_id);
  if (!post.token.empty()) add_header("Authorization: Bearer " + post.token);

  Exchange x(post.max_reply_bytes);
  x.waiting = request_ids(*message);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, post.url.c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // curl does not copy the body, so post.message must stay alive and unchanged until the transfer
  // ends. The header list has to last as long.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, post.message.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(post.message.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  // This limit covers the whole exchange, including the time spent reading an event stream.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(post.time_limit.count()));
  // Connecting gets at most 10 seconds of that: a limit of 60 s gives 10 s, and a limit of 5 s
  // gives 5 s.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::min<long long>(post.time_limit.count(), 10'000)));
  // Keeps curl from using signals for its timeouts, which does not go well with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // The token must not follow a redirect to another host, so none is followed.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Servers on this machine are reached directly even when the environment names a proxy.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");

  const CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Tested before curl's code, since the deliberate stop would otherwise be reported as a failed
  // connection.
  if (x.too_large)
    return fail("Respuesta del servidor MCP demasiado grande (más de " + std::to_string(post.max_reply_bytes) + " bytes)");
  if (code == CURLE_OPERATION_TIMEDOUT)
    return fail("Tiempo de espera agotado: el servidor MCP no respondió en " + seconds_text(post.time_limit) + " s");
  // A write error counts as success only when on_body stopped because the requests were answered.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && x.complete))
    return fail("No se pudo conectar con el servidor MCP: " + std::string(curl_easy_strerror(code)));
  if (status >= 400) {
    // The cut at 300 bytes can fall inside a character, so the conversion to valid UTF-8 comes
    // after it.
    std::string excerpt = trimmed(to_utf8_lossy(std::string_view(x.body).substr(0, 300)));
    return fail("El servidor MCP respondió HTTP " + std::to_string(status) + (excerpt.empty() ? "" : ": " + excerpt));
  }
  if (!x.bad_event.empty()) return fail("Respuesta del servidor MCP no válida: " + x.bad_event);
  Json out = Json::object();
  out["status"] = status;
  out["session_id"] = x.session_id;
  // 202 Accepted answers a notification or a response; whatever text it carries is no message.
  if (!x.is_stream() && status != 202 && !trimmed(x.body).empty()) {
    if (!x.content_type.starts_with("application/json"))
      return fail("Respuesta del servidor MCP no válida: tipo " + (x.content_type.empty() ? "desconocido" : x.content_type));
    auto reply = parse_bounded_json(x.body);
    if (!reply) return fail("Respuesta del servidor MCP no válida: " + describe(reply.error()));
    // A batch is flattened, so the caller gets one list of messages whichever form the reply took.
    if (reply->is_array())
      for (auto& m : *reply) x.messages.push_back(std::move(m));
    else
      x.messages.push_back(std::move(*reply));
  }
  out["messages"] = std::move(x.messages);
  return out;
}

Result mcp_http_post(const std::string& server_id, const std::string& url, const std::string& message,
                     const std::string& session_id, std::optional<int32_t> timeout_ms) {
  // For example, 500 becomes 1000 ms, 900000 becomes 600000 ms, and no value gives 60000 ms.
  McpHttpPost post{url, message, session_id, {}, std::chrono::milliseconds(std::clamp<int32_t>(timeout_ms.value_or(60'000), 1'000, 600'000))};
  if (!server_id.empty()) {
    auto token = get_secure_credential(server_id);
    if (!token) return fail(token.error());
    // A stored value that is not a string leaves the token empty, and the post goes out without an
    // Authorization header.
    if (token->is_string()) post.token = token->get<std::string>();
  }
  return post_mcp_message(post);
}

}  // namespace kelt

#pragma once
// Requests and answers as handlers see them.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelt::http {

struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;
using Params = std::multimap<std::string, std::string, std::less<>>;

struct Request {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // percent-decoded, without the query
  int minor_version = 1;
  Headers headers;
  Params params;  // from the query
  std::string body;
  std::string remote_addr;
  std::vector<std::string> matches;  // the whole path, then the route pattern's groups

  bool has_header(std::string_view name) const;
  std::string get_header_value(std::string_view name) const;
  std::string get_param_value(std::string_view name) const;
};

class EventStream;
class WebSocket;

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  // Set by start_event_stream: the answer stays open and carries what is pushed into it.
  std::shared_ptr<EventStream> stream;

  void set_header(std::string_view name, std::string_view value);
  void set_content(std::string content, std::string_view content_type);
  void set_redirect(std::string_view location, int redirect_status = 302);
  // Turns the answer into a server-sent-event stream and hands back its writing end, which
  // any thread may use for as long as the peer stays connected.
  std::shared_ptr<EventStream> start_event_stream();
  // Answers a WebSocket handshake (101): the connection then carries messages both ways.
  // `on_message` runs on a worker with each whole message, one at a time and in order; at most
  // `max_pending` bytes may wait to be sent before the peer is taken for gone.
  std::shared_ptr<WebSocket> accept_websocket(const Request& request, std::function<void(std::string)> on_message,
                                              size_t max_pending);
  std::shared_ptr<WebSocket> websocket;  // set by accept_websocket
};

std::string_view reason_phrase(int status);

// Percent-decoding; false for a malformed escape or a decoded NUL byte.
bool percent_decode(std::string_view text, bool plus_is_space, std::string& out);

}  // namespace kelt::http

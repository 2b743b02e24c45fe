/*
 * Puts the bridge, the page's event stream and the interface's files behind one local HTTP server.
 * A browser enters through the start address, trades the secret for a session cookie and is sent
 * to the index page; other paths need that cookie. Calls arrive by POST or over a WebSocket, both
 * of which also check the Origin, and go through the same decoder, bridge and answer envelope.
 * bind() has to come first, because it creates the authentication object that the handlers use.
 */
#include "served/served_server.h"

#include <future>

#include "http/event_stream.h"
#include "http/server.h"
#include "http/websocket.h"

#include "core/bridge_request.h"
#include "host/content_security_policy.h"
#include "host/host_scripts.h"

namespace kelt {
namespace {

using http::Request;
using http::Response;

// A file saved from the editor travels whole in one bridge call.
constexpr size_t kMaxInvokeBody = 256u << 20;

// The same text answers a wrong Host, a missing session and a bad secret, so the reply does not
// tell which check failed.
constexpr const char* kForbidden = "Forbidden: open the address that kelt-code --serve printed.\n";

// Accepts 1 to 64 letters, digits or hyphens. The cast is needed because isalnum is undefined for
// negative char values.
bool valid_client_id(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

// A call's number on the page's socket.
bool valid_call_id(std::string_view id) {
  // The id is echoed back as text and not converted to a number, so 16 digits limits its length
  // and leading zeros survive.
  if (id.empty() || id.size() > 16) return false;
  for (char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}

void forbid(Response& res) {
  res.status = 403;
  res.set_content(kForbidden, "text/plain; charset=utf-8");
}

void security_headers(Response& res, const std::string& policy) {
  res.set_header("Content-Security-Policy", policy);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-store");
}

http::ServerLimits served_limits() {
  http::ServerLimits limits;
  limits.workers = 8;
  limits.max_streams = 64;
  // 2 * 256 MiB = 512 MiB, room for two calls of the largest size at once.
  limits.body_bytes_in_flight = 2 * kMaxInvokeBody;
  return limits;
}

}  // namespace

// Members are initialised in the order the class declares them. The policy and the script read
// companion_url_, not the parameter, which has been moved from by then, so companion_url_ must
// stay declared before both.
ServedServer::ServedServer(Bridge& bridge, const ResourceStore& resources, ServedEvents& events, std::string secret,
                           std::string companion_url)
    : bridge_(bridge),
      resources_(resources),
      events_(events),
      secret_(secret.empty() ? random_token() : std::move(secret)),
      companion_url_(std::move(companion_url)),
      policy_(content_security_policy(companion_url_)),
      host_script_(served_host_script(companion_url_)),
      server_(std::make_unique<http::Server>(served_limits())) {}

ServedServer::~ServedServer() { stop(); }

Expected<int> ServedServer::bind(int port) {
  // Both ways of binding end in one number: the port on success, or a value of zero or less on
  // failure.
  int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(port));
  port_ = bound;
  // Built after binding because it needs the real port, which is unknown until then when 0 was
  // asked for. The handlers dereference it, so the routes come last.
  auth_ = std::make_unique<ServedAuth>(port_, secret_, random_token());
  routes();
  return port_;
}

void ServedServer::listen() { server_->listen_after_bind(); }

// Closing the events first ends the open page streams and refuses new ones before the server
// itself stops. The destructor calls this again; by then the page map is empty.
void ServedServer::stop() {
  events_.close();
  if (server_) server_->stop();
}

// Meaningful after bind(): until then the port is still 0.
std::string ServedServer::start_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/__kelt/start?secret=" + secret_;
}

void ServedServer::routes() {
  auto& s = *server_;

  // Every request: our Host (no DNS rebinding), and past the entry door, our session.
  s.set_pre_routing_handler([this](const Request& req, Response& res) {
    if (!auth_->host_ok(req.get_header_value("Host"))) {
      forbid(res);
      return http::Server::HandlerResponse::Handled;
    }
    // The start path is let through because a browser arriving there has no cookie yet.
    if (req.path != "/__kelt/start" && !auth_->session_ok(req.get_header_value("Cookie"))) {
      forbid(res);
      return http::Server::HandlerResponse::Handled;
    }
    return http::Server::HandlerResponse::Unhandled;
  });

  s.Get("/__kelt/start", [this](const Request& req, Response& res) {
    auto cookie = auth_->trade_secret(req.get_param_value("secret"));
    if (!cookie) return forbid(res);
    res.set_header("Set-Cookie", *cookie);
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    // A 303 makes the browser fetch "/" with GET, which takes the secret out of the address bar.
    res.set_redirect("/", 303);
  });

  s.Post("/__kelt/invoke", [this](const Request& req, Response& res) {
    if (!auth_->origin_ok(req.get_header_value("Origin"), req.get_header_value("Host"))) return forbid(res);
    auto call = decode_bridge_request(req.body);
    if (!call) {
      res.status = 400;
      return res.set_content(call.error() + "\n", "text/plain; charset=utf-8");
    }
    std::string client = req.get_header_value("X-Kelt-Client");
    // An unusable client id is blanked, not refused: the call still runs, with no page named as
    // its caller.
    if (!valid_client_id(client)) client.clear();
    // The reply callback shares ownership of the promise. The handler blocks on the future until
    // the bridge replies, so a slow POST call holds its worker for that long.
    auto answer = std::make_shared<std::promise<Result>>();
    auto future = answer->get_future();
    bridge_.invoke(call->cmd, std::move(call->args), Caller{client}, [answer](Result r) { answer->set_value(std::move(r)); });
    res.set_header("Cache-Control", "no-store");
    res.set_content(Bridge::envelope(future.get()), "application/json");
  }, kMaxInvokeBody);

  // The page's calls, over one socket: "<id>\n<call>" in, "<id>\n<answer>" back, in any order.
  s.Socket("/__kelt/socket", [this](const Request& req, Response& res) {
    // Browsers let any page open a WebSocket anywhere and send our cookie from sites on this
    // machine too: the Origin is what tells our page from another.
    if (!auth_->origin_ok(req.get_header_value("Origin"), req.get_header_value("Host"))) return forbid(res);
    std::string client = req.get_param_value("client");
    if (!valid_client_id(client)) client.clear();
    // The message handler needs the socket that accept_websocket returns only afterwards, so it
    // captures a shared slot which the assignment fills. The slot holds a weak pointer so that the
    // handler does not keep its own socket alive.
    auto self = std::make_shared<std::weak_ptr<http::WebSocket>>();
    *self = res.accept_websocket(req, [this, client, self](std::string message) {
      auto socket = self->lock();
      if (!socket) return;
      // For "12\n{...}" the cut is at 2: "12" is checked, "12\n" is kept as the reply's prefix and
      // the rest is decoded. Without a valid id no answer could be matched to its call, so the
      // socket is closed.
      const auto cut = message.find('\n');
      if (cut == std::string::npos || !valid_call_id(std::string_view(message).substr(0, cut))) return socket->close();
      std::string id = message.substr(0, cut + 1);
      auto call = decode_bridge_request(std::string_view(message).substr(cut + 1));
      // A call that cannot be decoded still has an id, so its error goes back as an ordinary
      // answer and the socket stays open.
      if (!call) {
        socket->send(id + Bridge::envelope(Result(fail(call.error()))));
        return;
      }
      // The reply holds the socket weakly: if the page has left by the time the bridge answers,
      // the answer is dropped.
      bridge_.invoke(call->cmd, std::move(call->args), Caller{client},
                     [weak = std::weak_ptr(socket), id = std::move(id)](Result r) {
                       if (auto s = weak.lock()) s->send(id + Bridge::envelope(r));
                     });
    }, 2 * kMaxInvokeBody);
  }, kMaxInvokeBody + 32);

  s.Get("/__kelt/events", [this](const Request& req, Response& res) {
    const std::string client = req.get_param_value("client");
    // Stricter than the call routes: events are filed by client id, so a stream without a valid
    // one is refused.
    if (!valid_client_id(client)) {
      res.status = 400;
      return;
    }
    // The stream lives in the server's I/O thread: an open page costs no worker.
    auto stream = res.start_event_stream();
    // A line starting with a colon is a comment in the event-stream format, so the page sees no
    // event. It is written before attach() so that it precedes the waiting frames.
    stream->write(": open\n\n");
    events_.attach(client, std::move(stream));
  });

  s.Get("/__kelt/host.js", [this](const Request&, Response& res) {
    security_headers(res, policy_);
    res.set_content(host_script_, "text/javascript; charset=utf-8");
  });

  s.Get(".*", [this](const Request& req, Response& res) {
    auto resource = resources_.find(req.path);
    if (!resource) {
      res.status = 404;
      return res.set_content("Not found\n", "text/plain; charset=utf-8");
    }
    security_headers(res, policy_);
    // The index page gets the host script added on its way out; other files are sent as stored.
    if (resource->path == "index.html")
      return res.set_content(with_served_host_script(*resource->body), std::string(resource->content_type).c_str());
    res.set_content(*resource->body, std::string(resource->content_type).c_str());
  });
}

}  // namespace kelt

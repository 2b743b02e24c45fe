/*
 * Serves the page, its commands and its events over HTTP on the loopback address. bind() has to
 * come before listen(), since it builds the auth object that the handlers use and registers the
 * routes. A browser enters at the start address, trades the secret for a session cookie and is
 * sent to the page. From there commands are posted to the bridge, which answers in the same
 * request, while events flow back on one long response fed from ServedEvents.
 */
#include "main/served_server.h"

#include <httplib.h>

#include <future>
#include <regex>

#include "main/content_security_policy.h"
#include "main/host_scripts.h"

namespace kelt {
namespace {

constexpr const char* kForbidden = "Forbidden: open the address that kelt-code --serve printed.\n";

// Accepts 1 to 64 letters, digits and hyphens. The cast matters because isalnum() is undefined for
// negative char values.
bool valid_client_id(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

void forbid(httplib::Response& res) {
  res.status = 403;
  res.set_content(kForbidden, "text/plain; charset=utf-8");
}

void security_headers(httplib::Response& res) {
  res.set_header("Content-Security-Policy", content_security_policy());
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-store");
}

}  // namespace

ServedServer::ServedServer(Bridge& bridge, const ResourceStore& resources, ServedEvents& events, std::string secret)
    : bridge_(bridge),
      resources_(resources),
      events_(events),
      secret_(secret.empty() ? random_token() : std::move(secret)),
      server_(std::make_unique<httplib::Server>()) {
  // A worker stays with its connection, so an open event stream or a command still waiting for its
  // answer holds one of these 16 threads.
  server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
  // 256 shifted left by 20 is 268435456 bytes, a limit of 256 MiB for a request body.
  server_->set_payload_max_length(256u << 20);
  server_->set_keep_alive_max_count(100000);
  // Small answers must leave at once, not wait for the browser's delayed acknowledgement;
  // set before binding, since the listening socket hands it to each connection.
  server_->set_tcp_nodelay(true);
}

ServedServer::~ServedServer() { stop(); }

Expected<int> ServedServer::bind(int port) {
  // Port 0 lets the system pick a free port, while a given port is used or refused. Either failure
  // ends up as a value of 0 or less and is reported below.
  int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(port));
  port_ = bound;
  // Built only after binding, because with port 0 the real number is not known earlier.
  auth_ = std::make_unique<ServedAuth>(port_, secret_, random_token());
  routes();
  return port_;
}

void ServedServer::listen() { server_->listen_after_bind(); }

void ServedServer::stop() {
  // Closing the events first wakes streams blocked in next(), which could otherwise hold their
  // workers for up to 15 more seconds.
  events_.close();
  if (server_) server_->stop();
}

std::string ServedServer::start_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/__kelt/start?secret=" + secret_;
}

void ServedServer::routes() {
  auto& s = *server_;

  // Every request: our Host (no DNS rebinding), and past the entry door, our session.
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!auth_->host_ok(req.get_header_value("Host"))) {
      forbid(res);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path != "/__kelt/start" && !auth_->session_ok(req.get_header_value("Cookie"))) {
      forbid(res);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.Get("/__kelt/start", [this](const httplib::Request& req, httplib::Response& res) {
    auto cookie = auth_->trade_secret(req.get_param_value("secret"));
    if (!cookie) return forbid(res);
    res.set_header("Set-Cookie", *cookie);
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    // A 303 makes the browser fetch "/" with a GET, so the page's own address no longer carries
    // the secret.
    res.set_redirect("/", 303);
  });

  s.Post("/__kelt/invoke", [this](const httplib::Request& req, httplib::Response& res) {
    // The cookie alone does not tell which page sent the request, so a command must also come from
    // a fitting origin.
    if (!auth_->origin_ok(req.get_header_value("Origin"), req.get_header_value("Host"))) return forbid(res);
    // With exceptions turned off, malformed text gives a discarded value, which the next check
    // turns into a 400.
    const Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("cmd") || !body["cmd"].is_string()) {
      res.status = 400;
      return res.set_content("expected {\"cmd\": string, \"args\": object}\n", "text/plain; charset=utf-8");
    }
    std::string client = req.get_header_value("X-Kelt-Client");
    // An unusable id does not refuse the command; it runs with an empty client name.
    if (!valid_client_id(client)) client.clear();
    // The handler blocks on the future until the bridge replies, from whichever thread that
    // happens. The reply must come exactly once: a second set_value() would throw, and without the
    // first this worker would keep waiting.
    auto answer = std::make_shared<std::promise<Result>>();
    auto future = answer->get_future();
    bridge_.invoke(body["cmd"].get<std::string>(), body.contains("args") ? body["args"] : Json::object(),
                   Caller{client}, [answer](Result r) { answer->set_value(std::move(r)); });
    res.set_header("Cache-Control", "no-store");
    res.set_content(Bridge::envelope(future.get()), "application/json");
  });

  s.Get("/__kelt/events", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string client = req.get_param_value("client");
    if (!valid_client_id(client)) {
      res.status = 400;
      return;
    }
    res.set_header("Cache-Control", "no-store");
    // Shared because the provider is called again and again and must remember that the greeting
    // has gone out. The greeting is a comment line, which gets bytes to the browser before there
    // is any event.
    auto opened = std::make_shared<bool>(false);
    res.set_chunked_content_provider("text/event-stream", [this, client, opened](size_t, httplib::DataSink& sink) {
      if (!*opened) {
        *opened = true;
        static constexpr std::string_view hello = ": open\n\n";
        return sink.write(hello.data(), hello.size());
      }
      // After 15 seconds without events the empty string becomes a keep-alive comment. The write
      // then also shows whether the browser is still there, as a failed one returns false and ends
      // the stream.
      auto chunk = events_.next(client, std::chrono::seconds(15));
      if (!chunk) {
        // Closed events end the chunked response properly instead of breaking the connection off.
        sink.done();
        return true;
      }
      if (chunk->empty()) *chunk = ": keep-alive\n\n";
      return sink.write(chunk->data(), chunk->size());
    });
  });

  s.Get("/__kelt/host.js", [](const httplib::Request&, httplib::Response& res) {
    security_headers(res);
    res.set_content(served_host_script(), "text/javascript; charset=utf-8");
  });

  // Handlers are tried in the order they were registered, so this catch-all has to stay last or it
  // would hide the GET routes above.
  s.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    auto resource = resources_.find(req.path);
    if (!resource) {
      res.status = 404;
      return res.set_content("Not found\n", "text/plain; charset=utf-8");
    }
    security_headers(res);
    if (resource->path == "index.html")
      return res.set_content(with_served_host_script(*resource->body), std::string(resource->content_type).c_str());
    res.set_content(*resource->body, std::string(resource->content_type).c_str());
  });
}

}  // namespace kelt

#pragma once
// An HTTP/1.1 server for hostile clients. One I/O thread holds every connection while it is
// slow (reading a head or a body, waiting for the next request, writing an answer, carrying an
// event stream), each with a deadline; handlers run on a small pool and only ever see complete
// requests. So slow or idle connections cost a socket and a buffer, never a worker.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace kelt::http {

struct ServerLimits {
  size_t max_head_bytes = 16 * 1024;
  size_t max_header_fields = 100;
  size_t default_max_body = 64 * 1024;  // routes may allow more
  // Request bodies being received or handled at once, in bytes; past it a request waits its
  // turn with a 503 instead of growing memory.
  size_t body_bytes_in_flight = 256u << 20;
  std::chrono::milliseconds head_timeout{10'000};   // the whole head, from its first byte
  std::chrono::milliseconds idle_timeout{5'000};    // a kept-alive connection's wait for the next request
  std::chrono::milliseconds body_timeout{60'000};   // the whole body
  std::chrono::milliseconds write_timeout{60'000};  // the whole answer
  std::chrono::milliseconds stream_heartbeat{15'000};
  size_t max_connections = 4096;
  size_t max_streams = 256;
  int workers = 8;
};

class Server {
 public:
  using Handler = std::function<void(const Request&, Response&)>;
  enum class HandlerResponse { Handled, Unhandled };
  // Runs on the I/O thread as soon as a head has arrived, before its body is read: cheap
  // checks only (origin, session cookie). Handled sends the response as it stands.
  using HeadCheck = std::function<HandlerResponse(const Request&, Response&)>;
  using ErrorHandler = std::function<void(const Request&, Response&)>;
  using ExceptionHandler = std::function<void(const Request&, Response&, std::exception_ptr)>;
  // Sees every answered request once, on the thread that finished it: the method, the pattern
  // of the route it matched as registered ("" when none did, or when it was answered before
  // routing) and the final status. It runs before the answer leaves, so keep it short.
  using RequestObserver = std::function<void(std::string_view method, std::string_view route, int status)>;

  explicit Server(ServerLimits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Routes match the whole decoded path; `max_body` 0 takes the default limit.
  Server& Get(const std::string& pattern, Handler handler, size_t max_body = 0);
  Server& Post(const std::string& pattern, Handler handler, size_t max_body = 0);
  Server& Put(const std::string& pattern, Handler handler, size_t max_body = 0);
  Server& Patch(const std::string& pattern, Handler handler, size_t max_body = 0);
  Server& Delete(const std::string& pattern, Handler handler, size_t max_body = 0);
  // A WebSocket endpoint: only a valid handshake reaches `handler` (others get 400), which
  // either refuses with an ordinary answer or calls Response::accept_websocket. The socket then
  // counts as a stream; `max_message` 0 takes the default body limit.
  Server& Socket(const std::string& pattern, Handler handler, size_t max_message = 0);

  void set_pre_routing_handler(HeadCheck check);
  // Fills the body of an error answer that has none (the server's own 4xx/5xx included).
  void set_error_handler(ErrorHandler handler);
  void set_exception_handler(ExceptionHandler handler);
  // Before listening.
  void set_request_observer(RequestObserver observer);

  // Both answer the port, or -1 / false when the address cannot be bound.
  int bind_to_any_port(const std::string& host);
  bool bind_to_port(const std::string& host, int port);
  // Serves until stop(); false when not bound or the I/O thread failed.
  bool listen_after_bind();
  void stop();
  bool is_running() const { return running_; }

  const ServerLimits& limits() const { return limits_; }

 private:
  struct Route {
    std::string method;
    std::string source;  // the pattern as registered
    std::regex pattern;
    Handler handler;
    size_t max_body;  // for a socket: the largest message
    bool websocket;
  };
  struct Loop;
  struct Waker;

  Server& add(const char* method, const std::string& pattern, Handler handler, size_t max_body);
  friend struct Loop;

  ServerLimits limits_;
  std::vector<Route> routes_;
  HeadCheck head_check_;
  ErrorHandler error_handler_;
  ExceptionHandler exception_handler_;
  RequestObserver observer_;
  int listen_fd_ = -1;
  std::shared_ptr<Waker> waker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
};

}  // namespace kelt::http

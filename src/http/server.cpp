/*
 * Serves HTTP/1.x, event streams and WebSockets with one epoll thread that owns the sockets and a
 * pool of workers that run the handlers. A connection gathers a head, is matched to a route,
 * gathers its body and goes to a worker as a job; the worker serializes the answer and passes it
 * back through the waker, whose eventfd makes the I/O thread send it. The connection table and its
 * counters belong to the I/O thread and have no lock, while the job queue and the waker's lists
 * have their own mutexes. Binding comes before listening, which blocks until stop is called.
 */
#include "http/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "http/event_stream.h"
#include "http/request_head.h"
#include "http/websocket.h"

namespace kelt::http {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 64 * 1024;
// One connection may not hog the I/O thread: past this much per wake-up it waits its turn.
constexpr size_t kReadPerTurn = 1u << 20;
constexpr std::chrono::milliseconds kSweepEvery{200};
constexpr std::string_view kHeartbeat = ": keep-alive\n\n";
constexpr std::chrono::seconds kLinger{2};
// Whole messages a socket may have waiting for its handler before its reading pauses.
constexpr size_t kInboxMessages = 64;

bool same_name(std::string_view a, std::string_view b) {
  CaseInsensitiveLess less;
  return !less(a, b) && !less(b, a);
}

// These statuses end at the blank line by definition; a body after them would be read as the start
// of the next answer.
bool no_body_status(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

std::string serialize(const Response& response, bool keep_alive) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " ";
  out += reason_phrase(response.status);
  out += "\r\n";
  for (const auto& [name, value] : response.headers) {
    // Framing is ours to decide.
    if (same_name(name, "Content-Length") || same_name(name, "Connection") || same_name(name, "Transfer-Encoding")) continue;
    out += name + ": " + value + "\r\n";
  }
  if (response.websocket) {
    out += "Upgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
    return out;
  }
  // A stream has no length, so the closing of the connection marks its end and keep_alive is not
  // consulted. Anything the handler put in the body goes out ahead of the pushed data.
  if (response.stream) {
    out += "Connection: close\r\n\r\n";
    out += response.body;
    return out;
  }
  if (!no_body_status(response.status)) out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  if (!no_body_status(response.status)) out += response.body;
  return out;
}

std::string peer_address(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    // A dual-stack socket reports IPv4 peers as mapped IPv6 addresses; the last four of the
    // sixteen bytes hold the IPv4 one, so a peer gets the same text either way. An unknown family
    // gives an empty string.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
  }
  return text;
}

void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

// Wakes the I/O thread from other threads, and carries what they hand it. Shared with every
// open event stream, so a late write after the server has gone finds it closed, not freed.
struct Server::Waker {
  // One handled request on its way from a worker to the I/O thread. It names the connection by fd
  // and id instead of by pointer, since the connection may have closed in the meantime and its
  // descriptor number may belong to a new one.
  struct Done {
    int fd;
    std::uint64_t id;
    std::string bytes;
    std::shared_ptr<EventStream> stream;
    std::shared_ptr<WebSocket> websocket;
    bool keep_alive;
    // A stream is answered only once the I/O thread takes it on; the observer hears of it then.
    std::string method;
    const Route* route;
    int status;
  };

  Waker() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Waker() {
    if (fd >= 0) ::close(fd);
  }
  void wake() const {
    // An eventfd adds up what is written, so several wakes before the I/O thread reads merge into
    // one; that is enough because one pass takes all the queued lists.
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
  }
  void finished(Done done) {
    {
      std::lock_guard lock(mutex);
      finished_requests.push_back(std::move(done));
    }
    wake();
  }
  // A socket's handler has taken its message: the next may go.
  void delivered(int connection_fd, std::uint64_t id) {
    {
      std::lock_guard lock(mutex);
      delivered_messages.emplace_back(connection_fd, id);
    }
    wake();
  }
  void stream_ready(int connection_fd, std::uint64_t id) {
    {
      std::lock_guard lock(mutex);
      // Once shutdown begins the loop no longer empties this list, and a handler may keep its
      // stream long after, so late notices are dropped.
      if (!alive) return;
      ready_streams.emplace_back(connection_fd, id);
    }
    wake();
  }

  const int fd;
  std::mutex mutex;
  bool alive = true;
  std::vector<Done> finished_requests;
  std::vector<std::pair<int, std::uint64_t>> ready_streams;
  std::vector<std::pair<int, std::uint64_t>> delivered_messages;
};

struct Server::Loop {
  // A request goes from head to body to handling to writing, then back to head on a kept
  // connection or on to draining. A request without a body passes through body at once; an answer
  // made from the head alone skips to writing. Handling leads to streaming or websocket when the
  // answer stays open, and those end by closing.
  enum class State { head, body, handling, writing, streaming, websocket, draining };
  struct Connection {
    int fd = -1;
    // Tells apart connections that had the same descriptor: if fd 9 closes as id 4 and is reused
    // as id 12, a late result for id 4 no longer matches.
    std::uint64_t id = 0;
    std::string remote;
    State state = State::head;
    std::string in;
    std::string out;
    size_t out_sent = 0;
    bool head_started = false;
    bool keep_alive = true;
    Clock::time_point since;
    Clock::time_point deadline;
    std::uint32_t interest = 0;
    std::unique_ptr<Request> request;
    std::unique_ptr<Response> response;
    const Route* route = nullptr;
    size_t body_expected = 0;
    // This connection's share of body_bytes. It is zeroed when given back, so that closing later
    // does not subtract it twice.
    size_t reserved = 0;
    std::shared_ptr<EventStream> stream;
    Clock::time_point last_write;
    // A WebSocket: its messages waiting for the handler (one at the handler at a time), and a
    // fragmented message being put together.
    std::shared_ptr<WebSocket> socket;
    size_t max_message = 0;
    std::deque<std::string> inbox;
    bool delivering = false;
    bool fragmented = false;
    std::string fragments;
  };
  struct Job {
    int fd;
    std::uint64_t id;
    std::unique_ptr<Request> request;
    std::unique_ptr<Response> response;
    const Route* route;
    bool keep_alive;
    // Or a message for a WebSocket's handler.
    std::shared_ptr<WebSocket> socket = nullptr;
    std::string message = {};
  };

  Server& server;
  const ServerLimits& limits;
  std::shared_ptr<Waker> waker;
  int epoll_fd = -1;
  std::unordered_map<int, std::unique_ptr<Connection>> connections;
  std::uint64_t next_id = 1;
  size_t body_bytes = 0;
  size_t streams = 0;
  std::vector<int> pipelined;  // connections holding the start of their next request
  bool accept_paused = false;

  std::mutex jobs_mutex;
  std::condition_variable jobs_ready;
  std::deque<Job> jobs;
  bool jobs_closed = false;
  std::vector<std::thread> workers;

  Loop(Server& s) : server(s), limits(s.limits_), waker(s.waker_) {}

  // ---- workers ----

  void finish(const Request& request, Response& response) const {
    // Lets the error handler fill an empty error answer. It runs on workers and, for answers made
    // by the loop itself, on the I/O thread, as does the observer; both must allow concurrent
    // calls, and one that blocks can hold up all connections.
    if (response.status >= 400 && response.body.empty() && !response.stream && server.error_handler_) {
      server.error_handler_(request, response);
    }
  }

  void observe(std::string_view method, const Route* route, int status) const {
    if (server.observer_) server.observer_(method, route ? std::string_view(route->source) : std::string_view(), status);
  }

  void work() {
    while (true) {
      std::unique_lock lock(jobs_mutex);
      jobs_ready.wait(lock, [&] { return jobs_closed || !jobs.empty(); });
      // An empty queue here means the wait ended because jobs_closed was set; this is how a worker
      // ends.
      if (jobs.empty()) return;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();

      if (job.socket) {
        try {
          job.socket->deliver(std::move(job.message));
        } catch (...) {
          // A throwing message handler ends its own socket, not the worker. The delivered notice
          // below is sent either way, since the connection stays marked as delivering until it
          // arrives.
          job.socket->close();
        }
        waker->delivered(job.fd, job.id);
        continue;
      }

      Request& request = *job.request;
      Response& response = *job.response;
      try {
        job.route->handler(request, response);
      } catch (...) {
        // What the handler had set before it threw is dropped, headers and stream included, and
        // the exception handler starts from a plain 500.
        response = Response{};
        response.status = 500;
        if (server.exception_handler_) server.exception_handler_(request, response, std::current_exception());
      }
      // Only a socket route may switch protocols.
      if (response.websocket && !job.route->websocket) {
        response = Response{};
        response.status = 500;
      }
      finish(request, response);
      std::string bytes = serialize(response, job.keep_alive);
      if (response.stream) {
        waker->finished({job.fd, job.id, std::move(bytes), response.stream, response.websocket, job.keep_alive,
                         std::move(request.method), job.route, response.status});
        continue;
      }
      observe(request.method, job.route, response.status);
      waker->finished({job.fd, job.id, std::move(bytes), nullptr, nullptr, job.keep_alive, {}, nullptr, response.status});
    }
  }

  // ---- connections ----

  void watch(Connection& c, std::uint32_t interest) {
    if (c.interest == interest) return;
    epoll_event event{};
    event.events = interest;
    event.data.fd = c.fd;
    epoll_ctl(epoll_fd, EPOLL_CTL_MOD, c.fd, &event);
    c.interest = interest;
  }

  void update_interest(Connection& c) {
    const std::uint32_t out = c.out_sent < c.out.size() ? std::uint32_t(EPOLLOUT) : 0u;
    switch (c.state) {
      case State::head:
      case State::body: watch(c, EPOLLIN | out); break;
      // Input is not watched while a handler runs, so further requests wait in the kernel and slow
      // the peer down. Epoll reports errors and hang-ups even with an empty mask.
      case State::handling: watch(c, out); break;
      case State::writing: watch(c, EPOLLOUT); break;
      case State::streaming: watch(c, EPOLLRDHUP | out); break;
      case State::websocket:
        watch(c, EPOLLRDHUP | (reading_paused(c) ? 0u : std::uint32_t(EPOLLIN)) | out);
        break;
      case State::draining: watch(c, EPOLLIN); break;
    }
  }

  // Destroys the Connection, so a caller holding a reference must stop using it; flush returns
  // false for this reason. The body reservation and stream slot are given back first, and marking
  // the stream gone makes its writer's next write return false.
  void close_connection(int fd) {
    auto found = connections.find(fd);
    if (found == connections.end()) return;
    Connection& c = *found->second;
    body_bytes -= c.reserved;
    if (c.stream) {
      c.stream->mark_gone();
      --streams;
    }
    epoll_ctl(epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    connections.erase(found);
  }

  void await_request(Connection& c, Clock::time_point now) {
    c.state = State::head;
    // Bytes left over from the last request mean the next has begun, so it gets the head timeout;
    // an empty buffer gets the idle one until receive sees a first byte.
    c.head_started = !c.in.empty();
    c.since = now;
    c.deadline = now + (c.head_started ? limits.head_timeout : limits.idle_timeout);
    c.request.reset();
    c.response.reset();
    c.route = nullptr;
  }

  void accept_all() {
    while (true) {
      sockaddr_storage address{};
      socklen_t length = sizeof address;
      const int fd = accept4(server.listen_fd_, reinterpret_cast<sockaddr*>(&address), &length,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE) && evict_slowest()) continue;
        // Out of descriptors with nothing to let go: stop listening until the next sweep
        // rather than spin on a listening socket that stays readable.
        if (errno != EAGAIN && errno != EWOULDBLOCK) pause_accepting(true);
        return;
      }
      // If no connection can be evicted, the newcomer is closed without an answer, and the loop
      // goes on so that the backlog is emptied.
      if (connections.size() >= limits.max_connections && !evict_slowest()) {
        ::close(fd);
        continue;
      }
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      auto c = std::make_unique<Connection>();
      c->fd = fd;
      c->id = next_id++;
      c->remote = peer_address(address);
      await_request(*c, Clock::now());
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.fd = fd;
      if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &event) != 0) {
        ::close(fd);
        continue;
      }
      c->interest = EPOLLIN;
      connections.emplace(fd, std::move(c));
    }
  }

  void pause_accepting(bool pause) {
    if (accept_paused == pause) return;
    epoll_event event{};
    event.events = pause ? 0u : std::uint32_t(EPOLLIN);
    event.data.fd = server.listen_fd_;
    epoll_ctl(epoll_fd, EPOLL_CTL_MOD, server.listen_fd_, &event);
    accept_paused = pause;
  }

  // At the connection limit, the oldest connection that has not yet sent a whole request
  // makes room: a flood of slow clients cannot lock out a prompt one.
  bool evict_slowest() {
    Connection* oldest = nullptr;
    for (auto& [fd, c] : connections) {
      // Connections idle between requests are in this state too and count as candidates. Their age
      // runs from when they began waiting, and bytes trickling in do not renew it.
      if (c->state != State::head) continue;
      if (!oldest || c->since < oldest->since) oldest = c.get();
    }
    if (!oldest) return false;
    close_connection(oldest->fd);
    return true;
  }

  // An answer made here rather than by a handler; the connection closes after it whenever
  // the rest of the request cannot be trusted to be where we think it is.
  // False when the connection was closed.
  bool answer_now(Connection& c, int status, bool close_after) {
    Request empty;
    const Request& request = c.request ? *c.request : empty;
    // Headers set by the head check are kept, while its status and body are replaced. A head that
    // did not parse has neither request nor response, so the error handler and observer see an
    // empty request.
    Response response = c.response ? std::move(*c.response) : Response{};
    response.status = status;
    response.body.clear();
    if (status == 503) response.set_header("Retry-After", "1");
    finish(request, response);
    observe(request.method, c.route, response.status);
    c.keep_alive = c.keep_alive && !close_after;
    return start_writing(c, serialize(response, c.keep_alive));
  }

  bool start_writing(Connection& c, std::string bytes) {
    body_bytes -= c.reserved;  // answered: whatever body it had is done with
    c.reserved = 0;
    // Appended, not assigned: an interim 100 Continue may still be partly unsent.
    c.out.append(bytes);
    c.state = State::writing;
    c.deadline = Clock::now() + limits.write_timeout;
    return flush(c);
  }

  // False when the connection was closed.
  bool flush(Connection& c) {
    while (c.out_sent < c.out.size()) {
      const ssize_t sent = ::send(c.fd, c.out.data() + c.out_sent, c.out.size() - c.out_sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        c.out_sent += size_t(sent);
        c.last_write = Clock::now();
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      // A full socket buffer ends the attempt; update_interest then asks for EPOLLOUT, and the
      // loop calls flush again to go on from out_sent.
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        update_interest(c);
        return true;
      }
      close_connection(c.fd);
      return false;
    }
    c.out.clear();
    c.out_sent = 0;
    if (c.state == State::writing) {
      if (!c.keep_alive) {
        linger(c);
        return true;
      }
      await_request(c, Clock::now());
      update_interest(c);
      // Bytes already in the buffer raise no further epoll event, so the connection is listed for
      // the loop to parse. Parsing here instead could recurse once per pipelined request.
      if (!c.in.empty()) pipelined.push_back(c.fd);
      return true;
    }
    if (c.state == State::streaming || c.state == State::websocket) {
      // With out drained, whatever was written meanwhile becomes the next batch. The closing flag
      // is read under the same lock as the bytes, and write refuses data once it is set, so
      // closing with nothing pending means that nothing accepted is lost.
      bool closing = false;
      // A stream closed by its writer ends once its last bytes are out.
      std::string more = c.stream->take_pending(closing);
      if (!more.empty()) {
        c.out = std::move(more);
        return flush(c);
      }
      if (closing) {
        close_connection(c.fd);
        return false;
      }
    }
    update_interest(c);
    return true;
  }

  // Closing at once could reset the connection before the peer has read our answer, while it
  // is still sending a body we refused; so our side is shut and what still arrives is read
  // and dropped, for a short while.
  void linger(Connection& c) {
    ::shutdown(c.fd, SHUT_WR);
    c.state = State::draining;
    c.in.clear();
    c.deadline = Clock::now() + kLinger;
    update_interest(c);
  }

  void drain(Connection& c) {
    char sink[kReadChunk];
    for (size_t taken = 0;;) {
      const ssize_t got = ::recv(c.fd, sink, sizeof sink, 0);
      if (got > 0) {
        taken += size_t(got);
        // Epoll is level-triggered here, so returning with bytes unread brings another event on
        // the next turn.
        if (taken >= kReadPerTurn) return;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      break;
    }
    close_connection(c.fd);
  }

  void receive(Connection& c) {
    size_t taken = 0;
    while (taken < kReadPerTurn) {
      const size_t old_size = c.in.size();
      c.in.resize(old_size + kReadChunk);
      const ssize_t got = ::recv(c.fd, c.in.data() + old_size, kReadChunk, 0);
      c.in.resize(old_size + (got > 0 ? size_t(got) : 0));
      if (got > 0) {
        taken += size_t(got);
        if (c.state == State::head && !c.head_started) {
          // The head timeout runs from the first byte and is not renewed by later ones, so sending
          // one byte at a time does not stretch it.
          c.head_started = true;
          c.deadline = Clock::now() + limits.head_timeout;
        }
        if (c.state == State::head && c.in.size() > limits.max_head_bytes) break;
        // A client frame header takes at most 2 + 8 + 4 = 14 bytes (basic header, long length,
        // mask), so past this size the buffer has room for a whole frame of the largest allowed
        // payload.
        if (c.state == State::websocket && c.in.size() > c.max_message + 14) break;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      close_connection(c.fd);  // closed by the peer, or failed
      return;
    }
    if (c.state == State::websocket) return read_messages(c);
    read_request(c);
  }

  // ---- WebSockets ----

  bool reading_paused(const Connection& c) const {
    size_t waiting = 0;
    for (const auto& m : c.inbox) waiting += m.size();
    // Pauses at 64 small messages, or once the waiting ones add up to one full-sized message. With
    // a limit of 1000 bytes, two of 500 pause it; a single message of 999 does not.
    return c.inbox.size() >= kInboxMessages || waiting >= c.max_message;
  }

  // Ends a socket whose peer broke the protocol: a close frame with `code`, then the connection.
  void fail_socket(Connection& c, std::uint16_t code) {
    // The close code travels as two bytes, high one first: 1002 is 0x03EA, sent as 03 and EA. The
    // frame is queued before the stream is closed, because write refuses data afterwards.
    const char reason[2] = {char(code >> 8), char(code & 0xff)};
    c.stream->write(server_frame(Opcode::close, std::string_view(reason, 2)));
    c.stream->close();
    c.in.clear();
    c.inbox.clear();
    c.fragments.clear();
  }

  // Turns whole frames into messages for the handler; answers pings and the closing handshake.
  void read_messages(Connection& c) {
    while (c.stream->open() && !reading_paused(c)) {
      Frame frame;
      // A fragmented message shares one limit across its frames: with a maximum of 1000 and 700
      // gathered, the next frame is given 300.
      const size_t room = c.max_message - (c.fragmented ? c.fragments.size() : 0);
      const FrameRead read = read_client_frame(c.in, room, frame);
      if (read == FrameRead::incomplete) break;
      // In the WebSocket protocol 1002 stands for a protocol error and 1009 for a message too big.
      // Below, 1002 also answers a continuation with no message begun and a new message started
      // inside an unfinished one.
      if (read == FrameRead::invalid) return fail_socket(c, 1002);
      if (read == FrameRead::too_big) return fail_socket(c, 1009);
      switch (frame.opcode) {
        case Opcode::ping: c.stream->write(server_frame(Opcode::pong, frame.payload)); continue;
        case Opcode::pong: continue;
        case Opcode::close:
          // The peer's code goes back to it, and the connection ends.
          c.stream->write(server_frame(Opcode::close, std::string_view(frame.payload).substr(0, 2)));
          c.stream->close();
          c.in.clear();
          c.inbox.clear();
          return;
        case Opcode::continuation:
          if (!c.fragmented) return fail_socket(c, 1002);
          c.fragments += frame.payload;
          if (frame.fin) {
            c.fragmented = false;
            c.inbox.push_back(std::exchange(c.fragments, {}));
          }
          continue;
        case Opcode::text:
        case Opcode::binary:
          if (c.fragmented) return fail_socket(c, 1002);
          if (frame.fin) {
            c.inbox.push_back(std::move(frame.payload));
          } else {
            c.fragmented = true;
            c.fragments = std::move(frame.payload);
          }
          continue;
      }
    }
    // After closing, what the peer still sends is dropped. A pause instead leaves its bytes in the
    // buffer, and message_delivered reads on from there.
    if (!c.stream->open()) c.in.clear();
    deliver_next(c);
    update_interest(c);
  }

  void deliver_next(Connection& c) {
    // One message per socket is out at a time, which keeps them in order although several workers
    // share the queue. The next goes when the worker's delivered notice clears the flag.
    if (c.delivering || c.inbox.empty() || !c.stream->open()) return;
    c.delivering = true;
    Job job{c.fd, c.id, nullptr, nullptr, nullptr, false, c.socket, std::move(c.inbox.front())};
    c.inbox.pop_front();
    {
      std::lock_guard lock(jobs_mutex);
      jobs.push_back(std::move(job));
    }
    jobs_ready.notify_one();
  }

  void message_delivered(Connection& c) {
    c.delivering = false;
    read_messages(c);
  }

  // Moves a connection forward with what it has received. False when it was closed.
  bool read_request(Connection& c) {
    if (c.state == State::head) {
      const HeadLimits head_limits{limits.max_head_bytes, limits.max_header_fields};
      RequestHead head = parse_request_head(c.in, head_limits);
      if (head.state == RequestHead::State::incomplete) return true;
      if (head.state == RequestHead::State::invalid) {
        c.in.clear();
        return answer_now(c, head.status, true);
      }
      c.in.erase(0, head.consumed);
      c.request = std::make_unique<Request>(std::move(head.request));
      c.request->remote_addr = c.remote;
      c.response = std::make_unique<Response>();
      c.keep_alive = head.keep_alive;
      c.body_expected = head.content_length;
      // The descriptor is copied because begin_body can destroy the connection; its false result
      // also covers one that was answered and lives on.
      const int fd = c.fd;
      if (!begin_body(c, head.expect_continue)) return connections.contains(fd);
    }
    if (c.state == State::body) {
      const size_t missing = c.body_expected - c.request->body.size();
      // Takes no more than the body lacks, so a pipelined request stays behind: with 10 expected,
      // 4 held and 9 in the buffer, 6 are taken and 3 remain. A length of 0 passes straight to
      // dispatch.
      const size_t take = std::min(missing, c.in.size());
      c.request->body.append(c.in, 0, take);
      c.in.erase(0, take);
      if (c.request->body.size() < c.body_expected) {
        update_interest(c);
        return true;
      }
      dispatch(c);
    }
    return true;
  }

  // Decides, from the head alone, whether the body is wanted. False when answered already.
  bool begin_body(Connection& c, bool expect_continue) {
    Request& request = *c.request;
    const bool has_body = c.body_expected > 0;
    if (server.head_check_ && server.head_check_(request, *c.response) == HandlerResponse::Handled) {
      finish(request, *c.response);
      observe(request.method, nullptr, c.response->status);
      const auto connection = c.response->headers.find("Connection");
      const bool asked_to_close = connection != c.response->headers.end() && same_name(connection->second, "close");
      // The body has not been read at this point and would be taken for the next request, so a
      // connection that announced one is closed after the answer.
      c.keep_alive = c.keep_alive && !has_body && !asked_to_close;
      start_writing(c, serialize(*c.response, c.keep_alive));
      return false;
    }
    c.route = nullptr;
    for (const auto& route : server.routes_) {
      std::smatch match;
      // The first route whose method and whole path match wins, so the order of registration
      // matters. A known path with another method ends in 404 as well.
      if (route.method != request.method || !std::regex_match(request.path, match, route.pattern)) continue;
      c.route = &route;
      request.matches.clear();
      for (const auto& group : match) request.matches.push_back(group.str());
      break;
    }
    if (!c.route) {
      answer_now(c, 404, has_body);
      return false;
    }
    if (c.route->websocket && (has_body || !is_websocket_upgrade(request) || !valid_websocket_handshake(request))) {
      answer_now(c, 400, true);
      return false;
    }
    const size_t max_body = c.route->max_body ? c.route->max_body : limits.default_max_body;
    // This limit comes before the shared budget, so a length that parse_length capped at SIZE_MAX
    // is turned away before the addition below could wrap, given a smaller limit.
    if (c.body_expected > max_body) {
      answer_now(c, 413, true);
      return false;
    }
    if (body_bytes + c.body_expected > limits.body_bytes_in_flight) {
      answer_now(c, 503, true);
      return false;
    }
    // The whole announced length is reserved now, not as bytes arrive, so the bodies being
    // received cannot together outgrow the budget. With a budget of 100 and 70 reserved, a body of
    // 40 gets 503 and one of 30 goes on.
    body_bytes += c.body_expected;
    c.reserved = c.body_expected;
    request.body.reserve(c.body_expected);
    c.state = State::body;
    c.deadline = Clock::now() + limits.body_timeout;
    // If body bytes are already here, the client did not wait for the interim answer and none is
    // sent.
    if (expect_continue && has_body && c.in.empty()) {
      c.out += "HTTP/1.1 100 Continue\r\n\r\n";
      return flush(c);
    }
    return true;
  }

  void dispatch(Connection& c) {
    c.state = State::handling;
    update_interest(c);
    // The job owns the request and response from here, so the worker needs nothing from the
    // Connection, which may close while the handler runs.
    Job job{c.fd, c.id, std::move(c.request), std::move(c.response), c.route, c.keep_alive};
    {
      std::lock_guard lock(jobs_mutex);
      jobs.push_back(std::move(job));
    }
    jobs_ready.notify_one();
  }

  void take_finished() {
    std::vector<Waker::Done> done;
    std::vector<std::pair<int, std::uint64_t>> ready;
    std::vector<std::pair<int, std::uint64_t>> delivered;
    {
      std::lock_guard lock(waker->mutex);
      done.swap(waker->finished_requests);
      ready.swap(waker->ready_streams);
      delivered.swap(waker->delivered_messages);
    }
    for (auto& d : done) {
      auto found = connections.find(d.fd);
      if (found == connections.end() || found->second->id != d.id) {
        if (d.stream) d.stream->mark_gone();
        continue;
      }
      Connection& c = *found->second;
      body_bytes -= c.reserved;
      c.reserved = 0;
      if (d.stream) {
        if (streams >= limits.max_streams) {
          d.stream->mark_gone();
          Response busy;
          busy.status = 503;
          finish(Request{}, busy);
          observe(d.method, d.route, busy.status);
          c.keep_alive = false;
          start_writing(c, serialize(busy, false));
          continue;
        }
        observe(d.method, d.route, d.status);
        ++streams;
        c.stream = d.stream;
        c.state = State::streaming;
        if (d.websocket) {
          c.state = State::websocket;
          c.socket = d.websocket;
          // For a socket route max_body holds the message limit given to Socket; 0 falls back to
          // the default.
          c.max_message = d.route->max_body ? d.route->max_body : limits.default_max_body;
        }
        // The answer's head is queued before any pending data is taken, so it goes out ahead of
        // the first event.
        c.out.append(d.bytes);
        c.last_write = Clock::now();
        auto w = waker;
        const int fd = c.fd;
        const auto id = c.id;
        // The callback may run on a writer's thread, even as this connection closes, so it holds
        // the waker and two numbers and no reference to the connection. attach also calls it
        // straight away, which covers data written before.
        c.stream->attach([w, fd, id] { w->stream_ready(fd, id); });
        flush(c);
        continue;
      }
      c.keep_alive = d.keep_alive;
      start_writing(c, std::move(d.bytes));
    }
    for (auto [fd, id] : delivered) {
      auto found = connections.find(fd);
      if (found != connections.end() && found->second->id == id && found->second->state == State::websocket)
        message_delivered(*found->second);
    }
    for (auto [fd, id] : ready) {
      auto found = connections.find(fd);
      if (found == connections.end() || found->second->id != id) continue;
      Connection& c = *found->second;
      if (c.state != State::streaming && c.state != State::websocket) continue;
      bool closing = false;
      c.out.append(c.stream->take_pending(closing));
      if (closing && c.out.size() == c.out_sent) {
        close_connection(fd);
        continue;
      }
      flush(c);
    }
  }

  void sweep(Clock::time_point now) {
    pause_accepting(false);
    // Closing a connection erases it from the map, which must not happen during the iteration, so
    // descriptors are collected first and looked up again before use.
    std::vector<int> expired;
    std::vector<int> slow;
    std::vector<int> quiet;
    for (auto& [fd, c] : connections) {
      switch (c->state) {
        case State::head:
          // A peer that sent part of a head is answered with 408, while one that sent nothing is
          // closed without a word.
          if (now >= c->deadline) (c->head_started ? slow : expired).push_back(fd);
          break;
        case State::body:
          if (now >= c->deadline) slow.push_back(fd);
          break;
        case State::writing:
        case State::draining:
          if (now >= c->deadline) expired.push_back(fd);
          break;
        case State::streaming:
        case State::websocket:
          // Bytes still unsent make a heartbeat pointless, so just a drained and quiet connection
          // gets one. Sending it also brings out a dead peer, because a later send then fails.
          if (c->out_sent == c->out.size() && now - c->last_write >= limits.stream_heartbeat) quiet.push_back(fd);
          break;
        // The loop sets no time limit on a running handler.
        case State::handling: break;
      }
    }
    for (int fd : expired) close_connection(fd);
    static const std::string ping = server_frame(Opcode::ping, {});
    for (int fd : quiet) {
      auto found = connections.find(fd);
      if (found == connections.end()) continue;
      Connection& c = *found->second;
      c.out.append(c.state == State::websocket ? std::string_view(ping) : kHeartbeat);
      flush(c);
    }
    for (int fd : slow) {
      auto found = connections.find(fd);
      if (found == connections.end()) continue;
      Connection& c = *found->second;
      c.in.clear();
      answer_now(c, 408, true);
      // The answer gets a short while to leave; a peer that does not read it is dropped.
      if (auto again = connections.find(fd); again != connections.end()) {
        again->second->deadline = now + std::chrono::seconds(1);
      }
    }
  }

  bool run() {
    epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_fd < 0) return false;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = server.listen_fd_;
    epoll_ctl(epoll_fd, EPOLL_CTL_ADD, server.listen_fd_, &event);
    event.data.fd = waker->fd;
    epoll_ctl(epoll_fd, EPOLL_CTL_ADD, waker->fd, &event);

    const int worker_count = std::max(1, limits.workers);
    for (int i = 0; i < worker_count; ++i) workers.emplace_back([this] { work(); });

    std::vector<epoll_event> events(256);
    auto next_sweep = Clock::now() + kSweepEvery;
    while (!server.stopping_) {
      // Wakes after 200 ms at the latest, so timeouts are enforced on a quiet server too.
      const int ready = epoll_wait(epoll_fd, events.data(), int(events.size()), int(kSweepEvery.count()));
      for (int i = 0; i < ready; ++i) {
        const int fd = events[size_t(i)].data.fd;
        const std::uint32_t what = events[size_t(i)].events;
        if (fd == server.listen_fd_) {
          accept_all();
          continue;
        }
        if (fd == waker->fd) {
          std::uint64_t count = 0;
          // Reading resets the counter before the lists are taken. A notice queued after the swap
          // then makes the eventfd readable again; in the other order the read could clear it
          // unseen.
          [[maybe_unused]] auto got = ::read(waker->fd, &count, sizeof count);
          take_finished();
          continue;
        }
        auto found = connections.find(fd);
        if (found == connections.end()) continue;
        Connection& c = *found->second;
        const bool held_open = c.state == State::streaming || c.state == State::websocket;
        if ((what & (EPOLLERR | EPOLLHUP)) || (held_open && (what & EPOLLRDHUP))) {
          close_connection(fd);
          continue;
        }
        if ((what & EPOLLOUT) && !flush(c)) continue;
        if ((what & EPOLLIN) && (c.state == State::head || c.state == State::body || c.state == State::websocket)) receive(c);
        else if ((what & EPOLLIN) && c.state == State::draining) drain(c);
      }
      while (!pipelined.empty()) {
        // Taken out as a batch, since read_request may list the same connection again. Three
        // pipelined requests answered without a handler take three rounds.
        const std::vector<int> waiting = std::exchange(pipelined, {});
        for (int fd : waiting) {
          auto found = connections.find(fd);
          if (found != connections.end() && found->second->state == State::head) read_request(*found->second);
        }
      }
      const auto now = Clock::now();
      if (now >= next_sweep) {
        sweep(now);
        next_sweep = now + kSweepEvery;
      }
    }
    shut_down();
    return true;
  }

  // The order matters: the waker stops taking stream notices, the connections close so that
  // writers see their streams gone, the queued jobs are dropped, and then the workers are joined.
  // Handlers already running are waited for, so one that does not return holds up the shutdown.
  void shut_down() {
    {
      std::lock_guard lock(waker->mutex);
      waker->alive = false;
    }
    std::vector<int> open;
    for (auto& [fd, c] : connections) open.push_back(fd);
    for (int fd : open) close_connection(fd);
    {
      std::lock_guard lock(jobs_mutex);
      jobs_closed = true;
      jobs.clear();
    }
    jobs_ready.notify_all();
    for (auto& worker : workers) worker.join();
    // Streams handed out by handlers that finished during shutdown.
    std::lock_guard lock(waker->mutex);
    for (auto& d : waker->finished_requests)
      if (d.stream) d.stream->mark_gone();
    waker->finished_requests.clear();
    ::close(epoll_fd);
  }
};

Server::Server(ServerLimits limits) : limits_(limits), waker_(std::make_shared<Waker>()) {}

Server::~Server() {
  stop();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

// Routes are to be added before listening: the loop reads the list without a lock and jobs keep
// pointers into it. A pattern that std::regex cannot compile throws here, not when a request
// comes.
Server& Server::add(const char* method, const std::string& pattern, Handler handler, size_t max_body) {
  routes_.push_back({method, pattern, std::regex(pattern), std::move(handler), max_body, false});
  return *this;
}

Server& Server::Socket(const std::string& pattern, Handler handler, size_t max_message) {
  routes_.push_back({"GET", pattern, std::regex(pattern), std::move(handler), max_message, true});
  return *this;
}

Server& Server::Get(const std::string& p, Handler h, size_t max_body) { return add("GET", p, std::move(h), max_body); }
Server& Server::Post(const std::string& p, Handler h, size_t max_body) { return add("POST", p, std::move(h), max_body); }
Server& Server::Put(const std::string& p, Handler h, size_t max_body) { return add("PUT", p, std::move(h), max_body); }
Server& Server::Patch(const std::string& p, Handler h, size_t max_body) { return add("PATCH", p, std::move(h), max_body); }
Server& Server::Delete(const std::string& p, Handler h, size_t max_body) {
  return add("DELETE", p, std::move(h), max_body);
}

void Server::set_pre_routing_handler(HeadCheck check) { head_check_ = std::move(check); }
void Server::set_error_handler(ErrorHandler handler) { error_handler_ = std::move(handler); }
void Server::set_exception_handler(ExceptionHandler handler) { exception_handler_ = std::move(handler); }
void Server::set_request_observer(RequestObserver observer) { observer_ = std::move(observer); }

bool Server::bind_to_port(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return false;
  int fd = -1;
  for (addrinfo* a = found; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    // Lets the port be bound again while old connections to it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) break;
    ::close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd < 0) return false;
  // The previous socket is given up after the new one listens, so a failed call leaves it in
  // place.
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = fd;
  return true;
}

int Server::bind_to_any_port(const std::string& host) {
  // Port 0 lets the kernel choose a free port, which getsockname then reads back in network byte
  // order.
  if (!bind_to_port(host, 0)) return -1;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Runs the loop on the calling thread and returns once the workers have been joined. False at once
// if no socket is bound or the eventfd could not be made.
bool Server::listen_after_bind() {
  if (listen_fd_ < 0 || waker_->fd < 0) return false;
  raise_descriptor_limit();
  running_ = true;
  Loop loop(*this);
  const bool ok = loop.run();
  running_ = false;
  return ok;
}

void Server::stop() {
  // The flag is set before the wake, so the loop finds it when epoll_wait returns. This does not
  // wait for the loop to end; the return of listen_after_bind tells that.
  stopping_ = true;
  waker_->wake();
}

}  // namespace kelt::http

/*
 * Runs a real HTTP server on a loopback port and checks the raw answers it gives. The fixture
 * binds a free port and serves from a listener thread, so tests reach it through raw client
 * connections. Event streams are the exception: their handler leaves each stream in a
 * mutex-guarded list, from which the test thread writes to it or closes it. Limits are small
 * enough for timeouts, the body budget and eviction to show within seconds. The descriptor test
 * uses no fixture and forks a child to hold its server.
 */
#include "http/server.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <thread>

#include "http/event_stream.h"
#include "support/raw_client.h"

namespace kelt::http {
namespace {

using namespace std::chrono_literals;
using test::RawClient;

// The one-second timeouts stay below the three seconds that tests wait for a dropped connection.
// The 1024-byte body limit applies to routes registered without their own, such as /small.
ServerLimits small_limits() {
  ServerLimits limits;
  limits.default_max_body = 1024;
  limits.head_timeout = 1s;
  limits.idle_timeout = 1s;
  limits.body_timeout = 1s;
  // 65536 bytes shared by the bodies being received: one of 40960 fits, two need 81920 and do not.
  limits.body_bytes_in_flight = 64 * 1024;
  // Must stay below the 320 connections that the eviction test opens, or no connection would have
  // to give way.
  limits.max_connections = 300;
  limits.workers = 2;
  return limits;
}

// TearDown has to join the listener before the members are destroyed: the thread uses server, and
// destroying a std::thread that is still joinable terminates the process.
struct ServerTest : ::testing::Test {
  Server server{small_limits()};
  std::thread listener;
  int port = 0;
  // Guards streams, which the /events handler fills while the test thread polls it.
  std::mutex streams_mutex;
  std::vector<std::shared_ptr<EventStream>> streams;

  void SetUp() override {
    server.Get("/hello", [](const Request&, Response& res) { res.set_content("hi", "text/plain"); });
    // The last argument raises this route's body limit to 1048576 bytes.
    server.Post("/echo", [](const Request& req, Response& res) { res.set_content(req.body, "text/plain"); }, 1 << 20);
    server.Post("/small", [](const Request& req, Response& res) { res.set_content(std::to_string(req.body.size()), "text/plain"); });
    // Puts the first capture group, the decoded query value and the peer address in one body, so a
    // single comparison covers all three.
    server.Get(R"(/items/([0-9]+))", [](const Request& req, Response& res) {
      res.set_content(req.matches.at(1) + "|" + req.get_param_value("q") + "|" + req.remote_addr, "text/plain");
    });
    server.Get("/boom", [](const Request&, Response&) { throw std::runtime_error("kaput"); });
    // The handler returns right after its first write; the shared pointer kept in streams lets a
    // test go on using the stream afterwards.
    server.Get("/events", [this](const Request&, Response& res) {
      auto stream = res.start_event_stream();
      stream->write(": open\n\n");
      std::lock_guard lock(streams_mutex);
      streams.push_back(stream);
    });
    // Handled ends the request with the status set here, while Unhandled lets it go on to its
    // route. Sending X-Deny is how a test asks for a 403.
    server.set_pre_routing_handler([](const Request& req, Response& res) {
      if (!req.has_header("X-Deny")) return Server::HandlerResponse::Unhandled;
      res.status = 403;
      return Server::HandlerResponse::Handled;
    });
    // Builds the body from a status chosen earlier and leaves that status as it is.
    server.set_error_handler([](const Request&, Response& res) {
      res.set_content("error " + std::to_string(res.status), "text/plain");
    });
    // Sets the status alone. The "error 500" body expected for /boom comes from the error handler,
    // which therefore has to run after this one.
    server.set_exception_handler([](const Request&, Response& res, std::exception_ptr) { res.status = 500; });
    // Binding on the test thread means port is set before a test reads it; just the serving loop
    // moves to the listener.
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    listener = std::thread([this] { server.listen_after_bind(); });
  }
  void TearDown() override {
    // Stopping comes first because join waits for listen_after_bind to return.
    server.stop();
    listener.join();
  }

  // Each call opens its own connection, so tests about keep-alive or pipelining need to hold a
  // RawClient themselves.
  std::string ask(const std::string& request) {
    RawClient client(port);
    client.send(request);
    return client.read_response();
  }
  // Polls up to 200 times, 10 ms apart, so it gives up after about two seconds and returns null.
  // The wait is needed because a client's send returns before the handler has stored its stream.
  std::shared_ptr<EventStream> stream_at(size_t index) {
    for (int i = 0; i < 200; ++i) {
      {
        // The inner block releases the lock before the sleep; holding it would keep the handler
        // from adding the stream being waited for.
        std::lock_guard lock(streams_mutex);
        if (streams.size() > index) return streams[index];
      }
      std::this_thread::sleep_for(10ms);
    }
    return nullptr;
  }
};

// The space after the number makes the whole status code match, as in "HTTP/1.1 404 ".
bool status_is(const std::string& answer, int status) {
  return answer.starts_with("HTTP/1.1 " + std::to_string(status) + " ");
}
// Skips the four bytes of the blank line that ends the head. An answer without one gives an empty
// string, which then fails the comparison with the expected body.
std::string body_of(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  return end == std::string::npos ? "" : answer.substr(end + 4);
}

TEST_F(ServerTest, AnswersRoutesOverOneKeptAliveConnection) {
  RawClient client(port);
  client.send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
  auto first = client.read_response();
  EXPECT_TRUE(status_is(first, 200)) << first;
  EXPECT_EQ(body_of(first), "hi");
  EXPECT_NE(first.find("Connection: keep-alive"), std::string::npos);
  // The plus sign in the query has to arrive as a space. This request and the next carry no Host
  // header and must be answered all the same.
  client.send("GET /items/42?q=a+b HTTP/1.1\r\n\r\n");
  EXPECT_EQ(body_of(client.read_response()), "42|a b|127.0.0.1");
  client.send("POST /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
  EXPECT_EQ(body_of(client.read_response()), "hello");
}

TEST_F(ServerTest, ErrorsGetTheirBodiesFromTheErrorHandler) {
  auto missing = ask("GET /nowhere HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(status_is(missing, 404)) << missing;
  EXPECT_EQ(body_of(missing), "error 404");
  auto thrown = ask("GET /boom HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(status_is(thrown, 500)) << thrown;
  EXPECT_EQ(body_of(thrown), "error 500");
  auto denied = ask("GET /hello HTTP/1.1\r\nX-Deny: 1\r\n\r\n");
  EXPECT_TRUE(status_is(denied, 403)) << denied;
}

// The three heads leave in a single send, so the bytes read past the first request must be kept
// for the next one. The last request asks for the close that the final check waits for.
TEST_F(ServerTest, PipelinedRequestsAreAnsweredInOrder) {
  RawClient client(port);
  client.send("GET /items/1 HTTP/1.1\r\n\r\nGET /items/2 HTTP/1.1\r\n\r\nGET /hello HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(body_of(client.read_response()).starts_with("1|"));
  EXPECT_TRUE(body_of(client.read_response()).starts_with("2|"));
  EXPECT_EQ(body_of(client.read_response()), "hi");
  EXPECT_TRUE(client.closed_within(2s));
}

// Bad framing gets an answer and the connection is closed: what follows cannot be trusted.
TEST_F(ServerTest, RefusesBadFramingAndCloses) {
  // 18446744073709551616 is 2^64, one more than a 64-bit unsigned length can hold, and must count
  // as too large instead of wrapping to 0. Two Content-Length headers are refused even when they
  // agree. The 404 and 403 cases are well formed, but their announced bodies are never sent; on a
  // connection left open, late body bytes could be taken for the next request.
  struct Case {
    const char* request;
    int status;
  } cases[] = {
      {"POST /echo HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello", 400},
      {"POST /echo HTTP/1.1\r\nContent-Length: -5\r\n\r\nhello", 400},
      {"POST /echo HTTP/1.1\r\nContent-Length: 18446744073709551616\r\n\r\n", 413},
      {"POST /echo HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n", 413},  // over the route's 1 MiB
      {"POST /nowhere HTTP/1.1\r\nContent-Length: 10\r\n\r\n", 404},
      {"POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 501},
      {"GET /hello HTTP/3\r\n\r\n", 505},
      {"POST /echo HTTP/1.1\r\nX-Deny: 1\r\nContent-Length: 100\r\n\r\n", 403},
  };
  // Every case needs a new connection, since the server is expected to close the one it answered
  // on.
  for (const auto& c : cases) {
    RawClient client(port);
    client.send(c.request);
    auto answer = client.read_response();
    EXPECT_TRUE(status_is(answer, c.status)) << c.request << "\n=> " << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.request;
    EXPECT_TRUE(client.closed_within(2s)) << c.request;
  }
}

TEST_F(ServerTest, BodyOverTheDefaultLimitIsRefusedBeforeItIsSent) {
  RawClient client(port);
  // Only the head goes out: the answer must not wait for a body that will never come.
  client.send("POST /small HTTP/1.1\r\nContent-Length: 5000\r\n\r\n");
  auto answer = client.read_response(2s);
  EXPECT_TRUE(status_is(answer, 413)) << answer;
  // Exactly 1024 bytes is still within the limit; the handler answers with the size it received.
  EXPECT_EQ(body_of(ask("POST /small HTTP/1.1\r\nContent-Length: 1024\r\n\r\n" + std::string(1024, 'x'))), "1024");
}

// The client holds its three bytes back until the interim 100 arrives, so a server that waited
// silently for the body would fail the first read.
TEST_F(ServerTest, ExpectContinueIsAnswered) {
  RawClient client(port);
  client.send("POST /echo HTTP/1.1\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n");
  auto interim = client.read_response(2s);
  EXPECT_TRUE(status_is(interim, 100)) << interim;
  client.send("abc");
  EXPECT_EQ(body_of(client.read_response()), "abc");
}

TEST_F(ServerTest, BodiesInFlightStayWithinTheBudget) {
  // Two bodies of 40 KiB announced and left unfinished: the second does not fit in 64 KiB.
  RawClient first(port), second(port);
  first.send("POST /echo HTTP/1.1\r\nContent-Length: 40960\r\n\r\npartial");
  // Gives the server time to count the first body; without the pause, either connection might be
  // the one refused.
  std::this_thread::sleep_for(100ms);
  second.send("POST /echo HTTP/1.1\r\nContent-Length: 40960\r\n\r\npartial");
  auto refused = second.read_response(2s);
  EXPECT_TRUE(status_is(refused, 503)) << refused;
  EXPECT_NE(refused.find("Retry-After: 1"), std::string::npos);
  // The unfinished body runs out of time and its share of the budget comes back.
  EXPECT_TRUE(status_is(first.read_response(3s), 408));
  // Another 40960 bytes fit only if the first body's share was given back.
  EXPECT_EQ(body_of(ask("POST /echo HTTP/1.1\r\nContent-Length: 40960\r\n\r\n" + std::string(40960, 'x'))).size(), 40960u);
}

// There are two workers for a hundred stalled connections, so a server that tied a worker to each
// connection could not answer the prompt requests within their one second.
TEST_F(ServerTest, SlowAndIdleClientsDoNotDelayOthersAndAreDroppedOnTime) {
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 100; ++i) {
    slow.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send(i % 2 ? "GET /hello HTTP/1.1\r\nX-Slow: " : "");  // half send a partial head, half nothing
  }
  for (int round = 0; round < 3; ++round) {
    RawClient prompt(port);
    prompt.send("GET /hello HTTP/1.1\r\n\r\n");
    EXPECT_EQ(body_of(prompt.read_response(1s)), "hi") << "round " << round;
  }
  // Past the one-second head and idle limits every slow connection is closed; a partial
  // head is told why.
  for (size_t i = 0; i < slow.size(); ++i) {
    // Odd positions are the clients that sent a partial head above.
    if (i % 2) {
      EXPECT_TRUE(status_is(slow[i]->read_response(3s), 408)) << i;
    } else {
      EXPECT_TRUE(slow[i]->closed_within(3s)) << i;
    }
  }
}

TEST_F(ServerTest, AtTheConnectionLimitTheOldestUnfinishedRequestMakesRoom) {
  std::vector<std::unique_ptr<RawClient>> idle;
  // Each client leaves its head without the closing blank line. With room for 300, the 301st
  // connection already needs another to go.
  for (int i = 0; i < 320; ++i) {
    idle.push_back(std::make_unique<RawClient>(port));
    idle.back()->send("GET /hello HTTP/1.1\r\n");
  }
  RawClient prompt(port);
  prompt.send("GET /hello HTTP/1.1\r\n\r\n");
  EXPECT_EQ(body_of(prompt.read_response(1s)), "hi");
  EXPECT_TRUE(idle.front()->closed_within(1s)) << "the oldest was evicted";
}

TEST_F(ServerTest, EventStreamsHoldNoWorkerAndEndWhenThePeerLeaves) {
  std::vector<std::unique_ptr<RawClient>> watchers;
  for (int i = 0; i < 20; ++i) {  // ten times the worker count
    watchers.push_back(std::make_unique<RawClient>(port));
    watchers.back()->send("GET /events HTTP/1.1\r\n\r\n");
  }
  // A twentieth stream can exist only if earlier handlers returned and freed the two workers while
  // their streams stayed open.
  ASSERT_TRUE(stream_at(19));
  EXPECT_EQ(body_of(ask("GET /hello HTTP/1.1\r\n\r\n")), "hi");

  auto stream = stream_at(0);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(stream->write("data: one\n\n"));
  std::string got;
  // The head, the opening comment and the event may arrive in separate pieces, so they are
  // gathered in 50 ms reads, at most fifty of them.
  for (int i = 0; i < 50 && got.find("data: one") == std::string::npos; ++i) got += watchers[0]->read_until_closed(50ms);
  EXPECT_NE(got.find("text/event-stream"), std::string::npos) << got;
  EXPECT_NE(got.find(": open\n\ndata: one\n\n"), std::string::npos) << got;

  watchers[0]->close();
  bool released = false;
  // Polls open() for about a second without writing, so the server has to notice the departure by
  // itself.
  for (int i = 0; i < 100 && !released; ++i) {
    std::this_thread::sleep_for(10ms);
    released = !stream->open();
  }
  EXPECT_TRUE(released) << "a closed stream is released at once, not at the next write";
  EXPECT_FALSE(stream->write("data: two\n\n"));
}

TEST_F(ServerTest, ClosingAStreamFromTheServerSideEndsTheAnswer) {
  RawClient watcher(port);
  watcher.send("GET /events HTTP/1.1\r\n\r\n");
  auto stream = stream_at(0);
  ASSERT_TRUE(stream);
  stream->write("data: last\n\n");
  // Closing straight after a write must not lose it: the watcher still has to receive the last
  // event before the connection ends.
  stream->close();
  const std::string got = watcher.read_until_closed(2s);
  EXPECT_NE(got.find("data: last\n\n"), std::string::npos) << got;
}

// Out of descriptors, the server lets its slowest connection go to take a new one, instead of
// spinning on a listening socket that stays readable. The server runs in a child process whose
// descriptor limit is far below the number of connections the test opens.
TEST(ServerOutOfDescriptors, TheSlowestConnectionMakesRoomForAPromptOne) {
  // After the fork the processes no longer share variables, so the child sends its port number
  // through this pipe.
  int port_pipe[2];
  ASSERT_EQ(pipe(port_pipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Lowered in the child alone; the parent needs descriptors for its 60 slow clients.
    const rlimit low{32, 32};
    setrlimit(RLIMIT_NOFILE, &low);
    // Ends the child after 30 seconds if the parent never gets to kill it.
    alarm(30);
    ServerLimits limits;
    limits.workers = 1;
    Server server(limits);
    server.Get("/hello", [](const Request&, Response& res) { res.set_content("hi", "text/plain"); });
    const int bound = server.bind_to_any_port("127.0.0.1");
    [[maybe_unused]] auto written = write(port_pipe[1], &bound, sizeof bound);
    server.listen_after_bind();
    // Leaves without running the test program's exit handlers a second time in the forked copy. It
    // is also a normal exit, so the signal check at the end fails if the server returns early.
    _exit(0);
  }
  // With the parent's write end closed, a child that dies before writing makes the read return 0
  // and fail the assertion instead of blocking.
  close(port_pipe[1]);
  int port = 0;
  ASSERT_EQ(read(port_pipe[0], &port, sizeof port), ssize_t(sizeof port));
  close(port_pipe[0]);
  ASSERT_GT(port, 0);

  std::vector<std::unique_ptr<test::RawClient>> slow;
  for (int i = 0; i < 60; ++i) {
    slow.push_back(std::make_unique<test::RawClient>(port));
    slow.back()->send("GET /hello HTTP/1.1\r\n");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int round = 0; round < 3; ++round) {
    test::RawClient prompt(port);
    prompt.send("GET /hello HTTP/1.1\r\n\r\n");
    const std::string answer = prompt.read_response(std::chrono::seconds(2));
    EXPECT_NE(answer.find("\r\n\r\nhi"), std::string::npos) << "round " << round << ": " << answer;
  }
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  // A crash, the alarm or a normal exit would each leave a different status, so this also shows
  // that the server survived the shortage.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the server ran until it was stopped";
}

}  // namespace
}  // namespace kelt::http

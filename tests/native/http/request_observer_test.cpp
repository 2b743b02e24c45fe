// The request observer hears of every answer once, with the route as registered and the status
// that actually left, whether a handler or the server itself answered.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "http/event_stream.h"
#include "http/server.h"
#include "support/raw_client.h"

namespace kelt::http {
namespace {

using namespace std::chrono_literals;
using test::RawClient;
using Seen = std::tuple<std::string, std::string, int>;  // method, route, status

struct RequestObserverTest : ::testing::Test {
  Server server{[] {
    ServerLimits limits;
    limits.default_max_body = 1024;
    limits.max_streams = 1;
    limits.workers = 2;
    return limits;
  }()};
  std::thread listener;
  int port = 0;
  std::mutex seen_mutex;
  std::vector<Seen> seen;
  std::vector<std::shared_ptr<EventStream>> streams;
  std::vector<std::unique_ptr<RawClient>> clients;  // connected until the end, so streams stay open

  void SetUp() override {
    server.Get("/hello", [](const Request&, Response& res) { res.set_content("hi", "text/plain"); });
    server.Get(R"(/items/([0-9]+))", [](const Request&, Response& res) { res.set_content("item", "text/plain"); });
    server.Post("/small", [](const Request&, Response& res) { res.set_content("ok", "text/plain"); });
    server.Get("/boom", [](const Request&, Response&) { throw std::runtime_error("kaput"); });
    server.Get("/events", [this](const Request&, Response& res) {
      auto stream = res.start_event_stream();
      stream->write(": open\n\n");
      std::lock_guard lock(seen_mutex);
      streams.push_back(stream);
    });
    server.set_pre_routing_handler([](const Request& req, Response& res) {
      if (!req.has_header("X-Deny")) return Server::HandlerResponse::Unhandled;
      res.status = 403;
      return Server::HandlerResponse::Handled;
    });
    // Like a service that answers every oversized body as a plain bad request.
    server.set_error_handler([](const Request&, Response& res) {
      if (res.status == 413) res.status = 400;
      res.set_content("error", "text/plain");
    });
    server.set_request_observer([this](std::string_view method, std::string_view route, int status) {
      std::lock_guard lock(seen_mutex);
      seen.emplace_back(method, route, status);
    });
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    listener = std::thread([this] { server.listen_after_bind(); });
  }
  void TearDown() override {
    server.stop();
    listener.join();
  }

  // What the observer heard about one request, once its answer (or its start) has arrived.
  std::vector<Seen> observe(const std::string& request) {
    {
      std::lock_guard lock(seen_mutex);
      seen.clear();
    }
    auto& client = *clients.emplace_back(std::make_unique<RawClient>(port));
    client.send(request);
    const std::string answer = client.read_until_closed(300ms);
    EXPECT_FALSE(answer.empty()) << request;
    std::lock_guard lock(seen_mutex);
    return seen;
  }
};

TEST_F(RequestObserverTest, EveryAnswerIsObservedOnceWithItsRouteAndFinalStatus) {
  const struct {
    std::string request;
    Seen expected;
  } cases[] = {
      {"GET /hello HTTP/1.1\r\n\r\n", {"GET", "/hello", 200}},
      {"GET /items/42 HTTP/1.1\r\n\r\n", {"GET", R"(/items/([0-9]+))", 200}},
      {"GET /items/x HTTP/1.1\r\n\r\n", {"GET", "", 404}},
      {"DELETE /hello HTTP/1.1\r\n\r\n", {"DELETE", "", 404}},
      {"GET /boom HTTP/1.1\r\n\r\n", {"GET", "/boom", 500}},
      {"GET /hello HTTP/1.1\r\nX-Deny: 1\r\n\r\n", {"GET", "", 403}},
      {"POST /small HTTP/1.1\r\nContent-Length: 5000\r\n\r\n", {"POST", "/small", 400}},
      {"NOT A REQUEST\r\n\r\n", {"", "", 400}},
      {"GET /events HTTP/1.1\r\n\r\n", {"GET", "/events", 200}},
      {"GET /events HTTP/1.1\r\n\r\n", {"GET", "/events", 503}},  // past the one stream allowed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(observe(c.request), std::vector<Seen>{c.expected}) << c.request;
  }
}

}  // namespace
}  // namespace kelt::http

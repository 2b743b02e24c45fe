/*
 * Opens long-lived event streams on a local HTTP server and checks the JSON objects handed to the
 * caller's sink: "Event" for what the server sends, "Error" for a refusal and "Terminated" at the
 * end. The sink appends to a list under a mutex and signals a condition variable, and tests wait
 * until the list has the length they expect.
 */
#include "mcp/sse_stream.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <thread>

namespace kelt {
namespace {

// An endpoint of the older transport at /sse that wants "Bearer s3cret" and never ends its stream.
struct SseEndpoint : ::testing::Test {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Json> events;

  void SetUp() override {
    server.Get("/sse", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Authorization") != "Bearer s3cret") {
        res.status = 401;
        res.set_content("sin token", "text/plain");
        return;
      }
      res.set_chunked_content_provider("text/event-stream", [this](size_t, httplib::DataSink& sink) {
        // Both events go out in one write, so the client has to split them. The second has no
        // event line and is expected under the default name "message".
        static const std::string first = "event: endpoint\ndata: /messages?sessionId=7\n\ndata: {\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n\n";
        sink.write(first.data(), first.size());
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sink.done();
        return true;
      });
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void TearDown() override {
    // The provider loops until this flag is set, so it has to come before the join.
    stop = true;
    server.stop();
    thread.join();
  }
  // The returned function points at the fixture and must not be called once the fixture is gone.
  McpSseStreams::Sink sink() {
    return [this](Json m) {
      std::lock_guard lock(mutex);
      events.push_back(std::move(m));
      changed.notify_all();
    };
  }
  // Returns a copy of everything received once there are at least n events. The predicate also
  // covers events that came before the wait began; after ten seconds the exception fails the test.
  std::vector<Json> wait_for(size_t n) {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= n; }))
      throw std::runtime_error("too few events");
    return events;
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/sse"; }
};

// Expected as the last event both after a requested close and after a refusal, with no exit code
// or signal in either case.
const Json kEnded = {{"event", "Terminated"}, {"payload", {{"code", nullptr}, {"signal", nullptr}}}};

TEST_F(SseEndpoint, RelaysEachEventAndStopsWhenClosed) {
  McpSseStreams streams;
  auto id = streams.open(url(), "s3cret", sink());
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(wait_for(2), (std::vector<Json>{
                             {{"event", "Event"}, {"payload", {{"name", "endpoint"}, {"data", "/messages?sessionId=7"}}}},
                             {{"event", "Event"}, {"payload", {{"name", "message"}, {"data", R"({"jsonrpc":"2.0","id":1,"result":{}})"}}}},
                         }));
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(streams.close(*id));
  EXPECT_EQ(wait_for(3).back(), kEnded);  // closing is no error
  // The server is still holding the stream open here, so close has to interrupt the client's
  // reading instead of waiting for more data.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
  EXPECT_EQ(wait_for(3).size(), 3u);
}

TEST_F(SseEndpoint, ARefusedStreamReportsTheStatusThenEnds) {
  McpSseStreams streams;
  // Opening succeeds even though the server will refuse: the 401 arrives later as an event. A bad
  // address, as below, fails in open itself.
  ASSERT_TRUE(streams.open(url(), "", sink()));
  EXPECT_EQ(wait_for(2), (std::vector<Json>{{{"event", "Error"}, {"payload", "El servidor MCP respondió HTTP 401: sin token"}}, kEnded}));
  auto bad = streams.open("ftp://127.0.0.1/sse", "", sink());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Dirección MCP no válida: ftp://127.0.0.1/sse");
}

}  // namespace
}  // namespace kelt

/*
 * Sends JSON-RPC messages with post_mcp_message to a local HTTP server and checks the returned
 * JSON or the exact error text. Each route of the fixture gives one kind of reply: plain JSON
 * behind a token, an event stream left open, a stalled answer, an oversized one and one of the
 * wrong type. Tests build a request with post(), change the field they are about and send it; the
 * /mcp route also records the headers it received for comparison afterwards.
 */
#include "mcp/http_post.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

namespace kelt {
namespace {

// Its id of 1 is the one that the answer on /stream carries.
const std::string kInit = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";

// A streamable-HTTP MCP endpoint at /mcp that wants "Bearer s3cret" and records what it saw.
struct McpEndpoint : ::testing::Test {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex mutex;
  std::vector<std::string> authorizations, sessions;
  std::atomic<bool> stop{false};

  void SetUp() override {
    server.Post("/mcp", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // Recorded before the token is checked, so refused requests are listed too. A header that
        // was not sent appears as an empty string.
        std::lock_guard lock(mutex);
        authorizations.push_back(req.get_header_value("Authorization"));
        sessions.push_back(req.get_header_value("Mcp-Session-Id"));
      }
      if (req.get_header_value("Authorization") != "Bearer s3cret") {
        res.status = 401;
        res.set_content(R"({"error":"invalid_token"})", "application/json");
        return;
      }
      const auto body = Json::parse(req.body);
      // JSON-RPC messages without an id are notifications and get no answer, just a 202. Its plain
      // "Accepted" text must not turn up among the messages.
      if (!body.contains("id")) {
        res.status = 202;
        res.set_content("Accepted", "text/plain");
        return;
      }
      res.set_header("Mcp-Session-Id", "sess-42");
      res.set_content(Json{{"jsonrpc", "2.0"}, {"id", body["id"]}, {"result", {{"ok", true}}}}.dump(), "application/json");
    });
    // A progress notification, then the answer, then the stream stays open.
    server.Post("/stream", [this](const httplib::Request&, httplib::Response& res) {
      // The answer's JSON is spread over two data lines, which are valid JSON again once joined.
      // The provider then keeps the connection open until stop is set, so the client has to decide
      // by itself that it has everything.
      res.set_chunked_content_provider("text/event-stream", [this](size_t, httplib::DataSink& sink) {
        static const std::string events =
            ": hi\n\nevent: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\"}\n\n"
            "data: {\"jsonrpc\":\"2.0\",\"id\":1,\n"
            "data: \"result\":{\"tools\":[]}}\n\n";
        sink.write(events.data(), events.size());
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sink.done();
        return true;
      });
    });
    server.Post("/hang", [this](const httplib::Request&, httplib::Response& res) {
      // Lasts up to five seconds, well past the 1200 ms that the test allows, and ends early once
      // stop is set.
      for (int i = 0; i < 500 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.set_content("{}", "application/json");
    });
    server.Post("/big", [](const httplib::Request&, httplib::Response& res) {
      // 5002 bytes of valid JSON, which leaves the size as the one reason to refuse it.
      res.set_content("[" + std::string(5000, ' ') + "]", "application/json");
    });
    server.Post("/html", [](const httplib::Request&, httplib::Response& res) { res.set_content("<p>hola</p>", "text/html"); });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void TearDown() override {
    // Set before the join because the /stream provider loops until it sees this flag, and the
    // server thread could not finish while it does.
    stop = true;
    server.stop();
    thread.join();
  }
  // Starts with the token the endpoint accepts and an empty third field; callers adjust the copy
  // they get.
  McpHttpPost post(const std::string& path, std::string message = kInit) {
    return {"http://127.0.0.1:" + std::to_string(port) + path, std::move(message), "", "s3cret"};
  }
};

TEST_F(McpEndpoint, SendsTheBearerTokenAndSessionAndReadsAJsonReply) {
  auto first = post_mcp_message(post("/mcp"));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)["status"], 200);
  EXPECT_EQ((*first)["session_id"], "sess-42");
  // Messages come as an array even when the reply is a single JSON object.
  EXPECT_EQ((*first)["messages"], Json::parse(R"([{"jsonrpc":"2.0","id":1,"result":{"ok":true}}])"));

  auto note = post("/mcp", R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  note.session_id = "sess-42";
  auto accepted = post_mcp_message(note);
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ((*accepted)["status"], 202);
  EXPECT_EQ((*accepted)["messages"], Json::array());
  // The handler fills both lists on the server's side, so they are read under the same mutex.
  std::lock_guard lock(mutex);
  EXPECT_EQ(authorizations, (std::vector<std::string>{"Bearer s3cret", "Bearer s3cret"}));
  EXPECT_EQ(sessions, (std::vector<std::string>{"", "sess-42"}));
}

TEST_F(McpEndpoint, WithoutTheTokenTheRefusalIsTheError) {
  auto p = post("/mcp");
  p.token.clear();
  auto r = post_mcp_message(p);
  ASSERT_FALSE(r);
  // The error text holds both the status and the body of the refusal.
  EXPECT_EQ(r.error(), R"(El servidor MCP respondió HTTP 401: {"error":"invalid_token"})");
  std::lock_guard lock(mutex);
  // With an empty token the endpoint sees an empty value, not the word Bearer on its own.
  EXPECT_EQ(authorizations, std::vector<std::string>{""});
}

TEST_F(McpEndpoint, AnEventStreamEndsAtTheAnswerEvenWhileTheServerKeepsItOpen) {
  const auto started = std::chrono::steady_clock::now();
  auto r = post_mcp_message(post("/stream"));
  ASSERT_TRUE(r) << r.error();
  // The endpoint holds the stream until TearDown, so an early return means that the client stopped
  // reading at the message with id 1.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ((*r)["messages"], Json::parse(R"([{"jsonrpc":"2.0","method":"notifications/progress"},
                                               {"jsonrpc":"2.0","id":1,"result":{"tools":[]}}])"));
}

TEST_F(McpEndpoint, BadRepliesAndAddressesAreClearErrors) {
  auto hang = post("/hang");
  hang.time_limit = std::chrono::milliseconds(1200);
  auto big = post("/big");
  big.max_reply_bytes = 1000;
  auto ftp = post("/mcp");
  ftp.url = "file:///etc/passwd";
  auto broken = post("/mcp", "{nope");
  // Errors are compared whole, so their wording and number format count: a limit of 1200 ms has to
  // read "1.2 s". The first two cases depend on the limits lowered above.
  const std::vector<std::pair<McpHttpPost, std::string>> cases = {
      {hang, "Tiempo de espera agotado: el servidor MCP no respondió en 1.2 s"},
      {big, "Respuesta del servidor MCP demasiado grande (más de 1000 bytes)"},
      {post("/html"), "Respuesta del servidor MCP no válida: tipo text/html"},
      {ftp, "Dirección MCP no válida: file:///etc/passwd"},
      {broken, "Mensaje MCP no válido: invalid JSON"},
  };
  for (const auto& [p, error] : cases) {
    auto r = post_mcp_message(p);
    ASSERT_FALSE(r) << p.url;
    EXPECT_EQ(r.error(), error);
  }
}

}  // namespace
}  // namespace kelt

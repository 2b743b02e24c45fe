/*
 * Checks WebSocket support from the upgrade to the closing handshake by sending hand-built frames
 * and reading the frames that come back. The fixture's /echo route records each message in a
 * mutex-guarded list and then answers it, so tests can compare both the replies and the number of
 * messages delivered. Its /refuse route turns the upgrade down. The test of a close begun by the
 * server replaces the fixture's server with one of its own, run on the same listener member.
 */
#include "http/websocket.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "http/server.h"
#include "support/websocket_client.h"

namespace kelt::http {
namespace {

using namespace std::chrono_literals;
using test::client_frame;
using test::text_frame;
using test::WebSocketClient;

// 102400 bytes, passed to /echo as its message limit: the 70000-byte message fits, and the breach
// cases go over it by a single byte.
constexpr size_t kMaxMessage = 100 * 1024;

struct WebSocketTest : ::testing::Test {
  // The lambda is called on the spot because the limits have to be ready when the server is
  // constructed.
  Server server{[] {
    ServerLimits limits;
    limits.workers = 2;
    return limits;
  }()};
  std::thread listener;
  int port = 0;
  std::mutex seen_mutex;
  std::vector<std::string> seen;

  void SetUp() override {
    // Echoes each message after a pause that shrinks with each one: order must still hold.
    server.Socket("/echo", [this](const Request& req, Response& res) {
      // The callback needs the socket that accept_websocket has yet to return, so it captures a
      // shared holder that the assignment fills in. The holder is weak to keep the callback from
      // owning the socket it belongs to.
      auto self = std::make_shared<std::weak_ptr<WebSocket>>();
      *self = res.accept_websocket(req, [this, self](std::string message) {
        size_t before = 0;
        {
          std::lock_guard lock(seen_mutex);
          before = seen.size();
          seen.push_back(message);
        }
        // The first message waits 30 ms, the second 20, the third 10 and later ones not at all, so
        // handling them in parallel would let later answers overtake. The sleep is outside the
        // lock so that seen stays available.
        std::this_thread::sleep_for(std::chrono::milliseconds(before < 3 ? 10 * (3 - before) : 0));
        // A socket that is already gone yields null here, and the answer is dropped.
        if (auto socket = self->lock()) socket->send("echo:" + message);
      }, 1 << 20);
    }, kMaxMessage);
    // Never calls accept_websocket, so the client gets an ordinary 403 instead of an upgrade.
    server.Socket("/refuse", [](const Request&, Response& res) { res.status = 403; });
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    listener = std::thread([this] { server.listen_after_bind(); });
  }
  void TearDown() override {
    server.stop();
    listener.join();
  }
  size_t seen_count() {
    std::lock_guard lock(seen_mutex);
    return seen.size();
  }
};

TEST_F(WebSocketTest, HandshakeFollowsTheStandardAndMessagesComeBackInOrder) {
  WebSocketClient ws(port);
  const auto head = ws.open("/echo");
  ASSERT_TRUE(head.starts_with("HTTP/1.1 101 ")) << head;
  // The standard derives this value from the client's key with a fixed suffix, SHA-1 and base64,
  // so a constant key has one right answer.
  EXPECT_NE(head.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Upgrade: websocket\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Connection: Upgrade\r\n"), std::string::npos) << head;

  // In the first byte of a frame, 0x80 marks the final fragment and the low four bits are the
  // opcode. So 0x01 begins a text message, 0x89 is a ping, 0x80 ends the fragmented message and
  // 0x82 is a binary one. "do" and "s" must arrive as "dos" despite the ping between them.
  const std::string medium(300, 'm');    // 16-bit length
  const std::string large(70'000, 'L');  // 64-bit length
  // All in one write: a plain message, one in two fragments with a ping between them, longer ones.
  ws.send(text_frame("uno") + client_frame(0x01, "do") + client_frame(0x89, "hola") + client_frame(0x80, "s") +
          text_frame(medium) + client_frame(0x82, large));
  std::vector<std::string> texts;
  std::string pong;
  // The pong can come between any of the texts, so frames are sorted by opcode, 10 for pong and 1
  // for text. The binary message is also expected back as text, which makes four.
  while (texts.size() < 4) {
    auto frame = ws.next();
    ASSERT_TRUE(frame) << "after " << texts.size() << " answers";
    if (frame->opcode == 10) pong = frame->payload;
    if (frame->opcode == 1) texts.push_back(frame->payload);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"echo:uno", "echo:dos", "echo:" + medium, "echo:" + large}));
  EXPECT_EQ(pong, "hola");
}

TEST_F(WebSocketTest, HandshakesThisServerDoesNotSpeakGet400) {
  // Shared by the cases whose fault lies elsewhere, so that the key is not the reason for their
  // refusal. The short key decodes to 3 bytes where the standard wants 16.
  const std::string key = std::string("Sec-WebSocket-Key: ") + WebSocketClient::kKey + "\r\n";
  struct Case {
    const char* what;
    std::string request;
  } cases[] = {
      {"no upgrade at all", "GET /echo HTTP/1.1\r\n\r\n"},
      {"no key", "GET /echo HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n"},
      {"short key", "GET /echo HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                    "Sec-WebSocket-Key: dGhl\r\n\r\n"},
      {"old version", "GET /echo HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 8\r\n" +
                          key + "\r\n"},
      {"a body", "GET /echo HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n" + key +
                     "Content-Length: 2\r\n\r\nhi"},
  };
  for (const auto& c : cases) {
    test::RawClient raw(port);
    raw.send(c.request);
    const auto answer = raw.read_response();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << c.what << ": " << answer;
  }
  WebSocketClient refused(port);
  EXPECT_TRUE(refused.open("/refuse").starts_with("HTTP/1.1 403 "));
  // The "hi" sent as a request body must not reach the message callback either.
  EXPECT_EQ(seen_count(), 0u);
}

TEST_F(WebSocketTest, BreachesOfTheProtocolEndTheSocketWithTheirCode) {
  // 0xC1 sets a reserved bit, 0x83 uses opcode 3, which the standard leaves undefined, and 0x09 is
  // a ping without the final bit. Code 1002 means a protocol error and 1009 a message too big. The
  // last case adds 1 byte to a fragment of 102400, so the limit has to cover the fragments' sum.
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"unmasked frame", client_frame(0x81, "hola", false), 1002},
      {"reserved bit", client_frame(0xC1, "hola"), 1002},
      {"unknown opcode", client_frame(0x83, "hola"), 1002},
      {"continuation with nothing begun", client_frame(0x80, "hola"), 1002},
      {"new message inside a fragmented one", client_frame(0x01, "ho") + text_frame("la"), 1002},
      {"fragmented ping", client_frame(0x09, "hola"), 1002},
      {"message over the limit", text_frame(std::string(kMaxMessage + 1, 'x')), 1009},
      {"fragments over the limit", client_frame(0x01, std::string(kMaxMessage, 'x')) + client_frame(0x80, "y"), 1009},
  };
  for (const auto& c : cases) {
    WebSocketClient ws(port);
    ASSERT_TRUE(ws.open("/echo").starts_with("HTTP/1.1 101 ")) << c.what;
    ws.send(c.bytes);
    auto frame = ws.next();
    ASSERT_TRUE(frame) << c.what;
    EXPECT_EQ(test::close_code(*frame), c.code) << c.what;
    EXPECT_TRUE(ws.closed_within(2s)) << c.what;
  }
  EXPECT_EQ(seen_count(), 0u);
}

TEST_F(WebSocketTest, TheClosingHandshakeIsAnsweredAndTheConnectionEnds) {
  WebSocketClient ws(port);
  ASSERT_TRUE(ws.open("/echo").starts_with("HTTP/1.1 101 "));
  // The close payload is its code in big-endian order: 3 * 256 + 233 = 1001. The same code is
  // expected back.
  ws.send(text_frame("antes") + client_frame(0x88, std::string("\x03\xe9", 2)));
  std::optional<test::ServerFrame> frame;
  // The echo may come before the close frame, opcode 8, so other frames are skipped. A missing
  // frame ends the loop too and fails the assertion below.
  do frame = ws.next();
  while (frame && frame->opcode != 8);
  ASSERT_TRUE(frame);
  EXPECT_EQ(test::close_code(*frame), 1001);
  EXPECT_TRUE(ws.closed_within(2s));
}

TEST_F(WebSocketTest, ServerSideCloseSaysGoodbyeAndSendingAfterwardsFails) {
  std::shared_ptr<WebSocket> kept;
  server.stop();
  // Joined before the member is reused, since assigning to a joinable std::thread terminates the
  // process.
  listener.join();
  Server other;
  other.Socket("/keep", [&](const Request& req, Response& res) { kept = res.accept_websocket(req, nullptr, 1024); });
  const int other_port = other.bind_to_any_port("127.0.0.1");
  listener = std::thread([&] { other.listen_after_bind(); });
  WebSocketClient ws(other_port);
  ASSERT_TRUE(ws.open("/keep").starts_with("HTTP/1.1 101 "));
  for (int i = 0; i < 200 && !kept; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->send("primero"));
  // The message sent just before must still go out ahead of the close frame, which carries 1000
  // for a normal end.
  kept->close();
  EXPECT_FALSE(kept->send("tarde"));
  auto first = ws.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->payload, "primero");
  auto goodbye = ws.next();
  ASSERT_TRUE(goodbye);
  EXPECT_EQ(test::close_code(*goodbye), 1000);
  EXPECT_TRUE(ws.closed_within(2s));
  // The thread holds a reference to this local server, so it has to finish before the function
  // returns.
  other.stop();
  listener.join();
  // TearDown joins the listener again, and joining a thread that was already joined throws, so an
  // empty one takes its place.
  listener = std::thread([] {});
}

}  // namespace
}  // namespace kelt::http

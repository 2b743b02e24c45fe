/*
 * Starts a real ServedServer on a loopback port and talks to it over HTTP, server-sent events and
 * WebSocket. A client first trades the start secret for a session cookie; the cookie then opens
 * the resources and event streams, while bridge calls also need a matching Host and Origin.
 * Accepted calls go through the Bridge to a "touch" command on the event thread, which counts its
 * runs, so a test can prove that a refused call ran nothing. The fixture builds a new server for
 * each test, because the secret works just once.
 */
#include "served/served_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <set>
#include <thread>

#include "support/raw_client.h"
#include "support/websocket_client.h"
#include "support/loop_thread.h"

namespace kelt {
namespace {

// A tiny interface compressed the way the build compresses the real one.
struct TestFiles {
  // Owns the compressed bytes that the entries in files point to, so it must live as long as they
  // are used.
  std::vector<std::string> packed;
  std::vector<EmbeddedFile> files;
  TestFiles(std::vector<std::tuple<std::string_view, std::string_view, std::string>> entries) {
    // The reserve is needed for correctness. If packed grew and moved its strings, a short one
    // stored inside the string object would change address and leave the pointer already saved in
    // files dangling.
    packed.reserve(entries.size());
    for (auto& [path, type, body] : entries) {
      std::string out(BrotliEncoderMaxCompressedSize(body.size()) + 16, '\0');
      // Goes in as the room available in out and comes back as the number of bytes written, which
      // the resize below then trims to.
      size_t size = out.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                            reinterpret_cast<const uint8_t*>(body.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
      out.resize(size);
      packed.push_back(std::move(out));
      // Records both sizes, compressed and original. The path and type are views, so callers must
      // pass text that outlives this object, such as literals.
      files.push_back({path, type, reinterpret_cast<const unsigned char*>(packed.back().data()), packed.back().size(),
                       body.size()});
    }
  }
};

// Member order matters: the server is built from the bridge, resources and events, and the bridge
// from the loop thread and the pool. Members are destroyed in reverse, so each one goes before the
// things it was built from.
struct ServedTest : ::testing::Test {
  TestFiles files{{{"index.html", "text/html; charset=utf-8", "<!doctype html><html><head><title>t</title></head><body></body></html>"},
                   {"assets/app.js", "text/javascript; charset=utf-8", "console.log('app')"}}};
  ResourceStore resources{files.files};
  test::LoopThread thread;
  BackgroundPool pool{2};
  // Atomic because the command adds to it on the event thread while the test reads it from its
  // own.
  std::atomic<int> runs{0};
  Command touch{"touch", {{"path", ArgType::String}}, RunsOn::EventThread, [this](const Json& a) -> Result {
                  ++runs;
                  return Json{{"touched", a["path"]}};
                }};
  // The only command known is touch; any other name resolves to null, which clients see as
  // "command ... not found".
  Bridge bridge{thread.loop(), pool, [this](std::string_view n) { return n == "touch" ? &touch : nullptr; }};
  ServedEvents events;
  ServedServer server{bridge, resources, events, "s3cret"};
  std::thread listener;
  int port = 0;
  std::string cookie;

  // Binding to port 0 lets the system choose a free port, known before the listener thread starts.
  // listen() occupies that thread until stop(), so the test waits until a request is answered.
  void SetUp() override {
    auto bound = server.bind(0);
    ASSERT_TRUE(bound.has_value());
    port = *bound;
    listener = std::thread([this] { server.listen(); });
    client().wait_until_ready();
  }
  void TearDown() override {
    server.stop();
    // The listener is not joinable if SetUp failed before starting it, since TearDown still runs
    // then. Leaving a running thread unjoined would end the whole process when the member is
    // destroyed.
    if (listener.joinable()) listener.join();
  }

  struct Client {
    httplib::Client http;
    explicit Client(int port) : http("127.0.0.1", port) { http.set_read_timeout(30, 0); }
    // Polls with a wrong secret so that the real one is not used up. Any answer counts, even a
    // 403, because the result is false only when the request itself failed. The pauses add up to
    // at most 5 seconds.
    void wait_until_ready() {
      for (int i = 0; i < 500 && !http.Get("/__kelt/start?secret=nope"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // Each call makes a new client, so no connection or header carries over between requests; the
  // cookie has to be passed explicitly.
  Client client() { return Client(port); }

  std::string host() const { return "127.0.0.1:" + std::to_string(port); }
  std::string origin() const { return "http://" + host(); }

  // Trades the secret and keeps the cookie.
  void sign_in() {
    // Works once per test, as the secret is spent by the first success. A failed assertion leaves
    // only this helper, so the cookie stays empty and the calls that follow are refused.
    auto res = client().http.Get("/__kelt/start?secret=s3cret");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 303);
    const auto set_cookie = res->get_header_value("Set-Cookie");
    // Keeps the "name=value" part before the first semicolon, the form a Cookie header needs, and
    // drops attributes such as HttpOnly.
    cookie = set_cookie.substr(0, set_cookie.find(';'));
  }

  // Sends a valid touch call with exactly the headers under test, so a refusal can only come from
  // them. The client library fills in Host when it is not given.
  httplib::Result post_invoke(const httplib::Headers& headers) {
    return client().http.Post("/__kelt/invoke", headers, R"({"cmd":"touch","args":{"path":"/tmp/x"}})",
                              "application/json");
  }
};

TEST_F(ServedTest, SecretIsTradedOnceForAStrictHttpOnlyCookie) {
  auto first = client().http.Get("/__kelt/start?secret=s3cret");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->get_header_value("Location"), "/");
  const auto set_cookie = first->get_header_value("Set-Cookie");
  EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(set_cookie.find("SameSite=Strict"), std::string::npos);
  // The cookie must not contain the secret itself, or whoever reads the cookie would learn it.
  EXPECT_EQ(set_cookie.find("s3cret"), std::string::npos);

  auto replay = client().http.Get("/__kelt/start?secret=s3cret");
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->status, 403);
  EXPECT_FALSE(replay->has_header("Set-Cookie"));
}

TEST_F(ServedTest, WrongSecretGetsNoCookieAndDoesNotUseItUp) {
  // Same length as the real secret, with only the case of the last letter changed. The sign-in
  // afterwards shows that a failed attempt does not spend the secret.
  auto wrong = client().http.Get("/__kelt/start?secret=s3creT");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);
  EXPECT_FALSE(wrong->has_header("Set-Cookie"));
  sign_in();
  EXPECT_FALSE(cookie.empty());
}

TEST_F(ServedTest, BridgeCallsNeedCookieHostAndOriginElse403AndNothingRuns) {
  sign_in();
  // A port next to the real one. The special case for 1 avoids producing port 0.
  const std::string other_port = "127.0.0.1:" + std::to_string(port == 1 ? 2 : port - 1);
  struct Case {
    const char* what;
    httplib::Headers headers;
  };
  const std::vector<Case> refused = {
      {"no cookie", {{"Origin", origin()}}},
      {"wrong cookie", {{"Cookie", cookie + "x"}, {"Origin", origin()}}},
      {"cookie of another name", {{"Cookie", "kelt_session=" + cookie.substr(cookie.find('=') + 1)}, {"Origin", origin()}}},
      {"foreign Host", {{"Cookie", cookie}, {"Host", "evil.example:" + std::to_string(port)}, {"Origin", origin()}}},
      {"Host with another port", {{"Cookie", cookie}, {"Host", other_port}, {"Origin", origin()}}},
      {"no Origin", {{"Cookie", cookie}}},
      {"foreign Origin", {{"Cookie", cookie}, {"Origin", "http://evil.example"}}},
      {"Origin of the other loopback name", {{"Cookie", cookie}, {"Origin", "http://localhost:" + std::to_string(port)}}},
      {"null Origin", {{"Cookie", cookie}, {"Origin", "null"}}},
  };
  for (const auto& c : refused) {
    auto res = post_invoke(c.headers);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, 403) << c.what;
  }
  // The status alone would not show that a refused call was stopped before the command; the
  // counter does.
  EXPECT_EQ(runs, 0);

  auto ok = post_invoke({{"Cookie", cookie}, {"Origin", origin()}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, R"({"ok":true,"value":{"touched":"/tmp/x"}})");
  // With Host and Origin both saying localhost the same session is accepted, which makes this the
  // second run.
  auto via_localhost = post_invoke({{"Cookie", cookie}, {"Host", "localhost:" + std::to_string(port)},
                                    {"Origin", "http://localhost:" + std::to_string(port)}});
  ASSERT_TRUE(via_localhost);
  EXPECT_EQ(via_localhost->status, 200);
  EXPECT_EQ(runs, 2);

  // An unknown command passes the session checks and fails inside the bridge, so the error arrives
  // in the JSON body.
  auto unknown = client().http.Post("/__kelt/invoke", {{"Cookie", cookie}, {"Origin", origin()}},
                                    R"({"cmd":"read_file","args":{}})", "application/json");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->body, R"({"ok":false,"error":"command read_file not found"})");
}

TEST_F(ServedTest, CallsOverTheSocketNeedCookieHostAndOriginElse403AndNothingRuns) {
  sign_in();
  const std::string other_port = "127.0.0.1:" + std::to_string(port == 1 ? 2 : port - 1);
  const std::string call = R"({"cmd":"touch","args":{"path":"/tmp/x"}})";
  // Builds raw header lines for the handshake. An empty cookie or origin leaves that header out
  // altogether, which is how the "no cookie" and "no Origin" rows are made.
  const auto headers = [&](const std::string& cookie_value, const std::string& host_value, const std::string& origin_value) {
    std::string out = "Host: " + host_value + "\r\n";
    if (!cookie_value.empty()) out += "Cookie: " + cookie_value + "\r\n";
    if (!origin_value.empty()) out += "Origin: " + origin_value + "\r\n";
    return out;
  };
  struct Case {
    const char* what;
    std::string headers;
  };
  const std::vector<Case> refused = {
      {"no cookie", headers("", host(), origin())},
      {"wrong cookie", headers(cookie + "x", host(), origin())},
      {"foreign Host", headers(cookie, "evil.example:" + std::to_string(port), origin())},
      {"Host with another port", headers(cookie, other_port, origin())},
      {"no Origin", headers(cookie, host(), "")},
      {"another site on this machine", headers(cookie, host(), "http://" + other_port)},
      {"null Origin", headers(cookie, host(), "null")},
  };
  for (const auto& c : refused) {
    http::test::WebSocketClient ws(port);
    // The checks apply to the handshake itself: a refused client gets a plain 403 in place of the
    // 101 upgrade, so it never has a socket to send calls on.
    const auto head = ws.open("/__kelt/socket?client=page-1", c.headers);
    EXPECT_TRUE(head.starts_with("HTTP/1.1 403 ")) << c.what << ": " << head;
  }
  EXPECT_EQ(runs, 0);

  http::test::WebSocketClient ws(port);
  ASSERT_TRUE(ws.open("/__kelt/socket?client=page-1", headers(cookie, host(), origin())).starts_with("HTTP/1.1 101 "));
  // Each message is a number, a newline and the call, and the reply starts with the same number.
  // The three frames go out in one write: a good call, one without "cmd", and one naming an
  // unknown command.
  ws.send(http::test::text_frame("41\n" + call) + http::test::text_frame("42\n{\"args\":{}}") +
          http::test::text_frame("43\n" + std::string(R"({"cmd":"read_file","args":{}})")));
  // Collected in a set because replies are matched by number and may arrive in any order.
  std::set<std::string> answers;
  for (int i = 0; i < 3; ++i) {
    auto frame = ws.next();
    ASSERT_TRUE(frame) << i;
    answers.insert(frame->payload);
  }
  EXPECT_EQ(answers, (std::set<std::string>{R"(41
{"ok":true,"value":{"touched":"/tmp/x"}})", "42\n{\"ok\":false,\"error\":\"malformed bridge message\"}",
                                            R"(43
{"ok":false,"error":"command read_file not found"})"}));
  // Only call 41 reached the command. The two errors left the socket open, unlike the message
  // below, whose missing number leaves nothing to address a reply to.
  EXPECT_EQ(runs, 1);
  // A message that is not a numbered call ends the socket.
  ws.send(http::test::text_frame("no-number\n" + call));
  auto goodbye = ws.next();
  ASSERT_TRUE(goodbye);
  EXPECT_EQ(http::test::close_code(*goodbye), 1000);
  EXPECT_EQ(runs, 1);
}

TEST_F(ServedTest, ResourcesNeedTheSessionAndCarryThePolicy) {
  auto anonymous = client().http.Get("/");
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 403);
  sign_in();
  httplib::Headers with{{"Cookie", cookie}};
  auto index = client().http.Get("/", with);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(index->get_header_value("Content-Security-Policy").find("connect-src 'self' http://127.0.0.1:*"),
            std::string::npos);
  // The host script is inserted straight after the opening head tag, so it runs before any script
  // of the page itself.
  EXPECT_NE(index->body.find("<head><script src=\"/__kelt/host.js\"></script><title>"), std::string::npos);
  auto script = client().http.Get("/assets/app.js", with);
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, "console.log('app')");
  auto host_js = client().http.Get("/__kelt/host.js", with);
  ASSERT_TRUE(host_js);
  EXPECT_NE(host_js->body.find("mode: 'served'"), std::string::npos);
  // No such file exists, yet the answer is the index page with its host script, so that reloading
  // an address inside the interface works.
  auto route = client().http.Get("/workspace/settings", with);
  ASSERT_TRUE(route);
  EXPECT_EQ(route->status, 200);
  EXPECT_NE(route->body.find("/__kelt/host.js"), std::string::npos);
  // The index page does not stand in for these: names with a file extension, a path with a parent
  // step and one ending in a slash all answer 404.
  for (const char* missing : {"/assets/none.js", "/../index.html", "/docs/", "/logo.png"}) {
    auto res = client().http.Get(missing, with);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << missing;
  }
}

TEST_F(ServedTest, EventsReachTheirPageAsServerSentEvents) {
  sign_in();
  // Both events are published before any page is connected, so they have to be kept until their
  // page opens its stream.
  events.publish("page-1", 7, Json{{"event", "Stdout"}, {"payload", "hola"}});
  events.publish("page-2", 7, Json{{"event", "Stdout"}, {"payload", "otra página"}});
  std::string received;
  auto c = client();
  // An event stream has no natural end, so the receiver returns false to drop the connection once
  // the expected text has arrived. The result of Get is ignored because stopping this way counts
  // as a failed request.
  c.http.Get("/__kelt/events?client=page-1", {{"Cookie", cookie}}, [&](const char* data, size_t n) {
    received.append(data, n);
    return received.find("\n\ndata:") == std::string::npos && received.find("hola") == std::string::npos;
  });
  // The channel number given to publish is merged into the event object, next to the event's own
  // fields.
  EXPECT_NE(received.find(R"(data: {"channel":7,"event":"Stdout","payload":"hola"})"), std::string::npos);
  EXPECT_EQ(received.find("otra"), std::string::npos);
}

// Pages that never finish a request, or keep event streams open, cost the bridge nothing.
TEST_F(ServedTest, SlowClientsAndOpenStreamsDoNotStallTheBridge) {
  sign_in();
  std::vector<std::unique_ptr<http::test::RawClient>> held;
  for (int i = 0; i < 100; ++i) {
    held.push_back(std::make_unique<http::test::RawClient>(port));
    // Half of these stop inside a header and half after the request line. None sends the blank
    // line that ends the headers, so the server is left waiting on all 100.
    held.back()->send(i % 2 ? "GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: " : "POST /__kelt/invoke HTTP/1.1\r\n");
  }
  for (int i = 0; i < 32; ++i) {
    // These 32 requests are complete and signed in, each opening an event stream for a different
    // page. They stay in held, and so stay open, while the rounds below run.
    held.push_back(std::make_unique<http::test::RawClient>(port));
    held.back()->send("GET /__kelt/events?client=page-" + std::to_string(i) + " HTTP/1.1\r\nHost: " + host() +
                      "\r\nCookie: " + cookie + "\r\n\r\n");
  }
  // Each round uses a new connection and allows one second for the answer, so a server that gave
  // every held connection a worker and ran out would fail here.
  for (int round = 0; round < 3; ++round) {
    http::test::RawClient prompt(port);
    const std::string body = R"({"cmd":"touch","args":{"path":"/tmp/x"}})";
    prompt.send("POST /__kelt/invoke HTTP/1.1\r\nHost: " + host() + "\r\nOrigin: " + origin() + "\r\nCookie: " + cookie +
                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string answer = prompt.read_response(std::chrono::seconds(1));
    EXPECT_NE(answer.find(R"("touched":"/tmp/x")"), std::string::npos) << "round " << round << ": " << answer;
  }
  // A stream whose page has gone is let go at once: the next event for it waits in the backlog.
  held.back()->close();
}

TEST_F(ServedTest, DeeplyNestedBridgeCallsAreRefused) {
  sign_in();
  // The JSON is well formed and the path is valid; only the unused "extra" field is nested, 100000
  // levels deep. The call would therefore run if depth were not checked, and the refusal must come
  // before the command is reached.
  const std::string deep = R"({"cmd":"touch","args":{"path":"/tmp/x","extra":)" + std::string(100000, '[') +
                           std::string(100000, ']') + "}}";
  auto res = client().http.Post("/__kelt/invoke", {{"Cookie", cookie}, {"Origin", origin()}}, deep, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_NE(res->body.find("nested deeper than 256"), std::string::npos) << res->body;
  EXPECT_EQ(runs, 0);
  // A normal call on the same server and session still succeeds, so the refusal harmed neither the
  // process nor the cookie.
  EXPECT_EQ(post_invoke({{"Cookie", cookie}, {"Origin", origin()}})->status, 200) << "still serving";
}

}  // namespace
}  // namespace kelt

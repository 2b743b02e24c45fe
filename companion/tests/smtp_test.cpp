// With a mail server configured, codes leave by SMTP (a minimal SMTP sink stands in for the
// server) and nothing is left in the outbox; a dead server is reported, not hidden.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "service_harness.h"

namespace companion::testing {
namespace {

// Accepts one SMTP session on loopback and records what the client sent.
class SmtpSink {
 public:
  // The port in the zeroed address is 0, so the system picks a free one and getsockname() reads it
  // back. The thread starts last, when the listener is ready; a client that connects before
  // accept() simply waits in the queue.
  SmtpSink() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // Shutting the listener down wakes a thread still blocked in accept(), so the join can end even
  // if no client ever came.
  ~SmtpSink() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  // Joining first means the text is complete and read without a lock. It blocks until a session
  // has ended, so call it only after something has connected.
  std::string transcript() {
    if (thread_.joinable()) thread_.join();
    return transcript_;
  }

 private:
  void serve() {
    const int peer = ::accept(listener_, nullptr, nullptr);
    if (peer < 0) return;
    // The `(void)!` discards the result of write() without a compiler warning.
    const auto say = [&](const std::string& line) { (void)!::write(peer, line.data(), line.size()); };
    std::string pending;
    bool in_data = false;
    say("220 sink ESMTP\r\n");
    char buffer[4096];
    while (true) {
      const auto n = ::read(peer, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      transcript_.append(buffer, static_cast<size_t>(n));
      size_t end;
      // One read may hold several commands or part of one, so complete pieces are cut off
      // `pending` and the rest waits. Commands end in CRLF, the message in a line with a single
      // dot: "QUIT\r\n" is found at 4 and 6 bytes go, while the message drops its length plus 5.
      while ((end = pending.find(in_data ? "\r\n.\r\n" : "\r\n")) != std::string::npos) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + (in_data ? 5 : 2));
        if (in_data) {
          in_data = false;
          say("250 queued\r\n");
        } else if (line.starts_with("EHLO") || line.starts_with("HELO")) {
          say("250 sink\r\n");
        } else if (line == "DATA") {
          in_data = true;
          say("354 go ahead\r\n");
        } else if (line == "QUIT") {
          say("221 bye\r\n");
          ::close(peer);
          return;
        } else {
          // MAIL FROM and RCPT TO end up here: every sender and recipient is accepted, and the
          // test checks them in the transcript.
          say("250 ok\r\n");
        }
      }
    }
    ::close(peer);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string transcript_;
};

const Json kRegistration = {{"email", "ana@example.com"}, {"password", "clave1234"}, {"firstName", "Ana"},
                            {"lastName", "Pérez"},        {"pseudonym", "ana"}};

TEST(Mail, CodesGoBySmtpWhenAServerIsConfigured) {
  SmtpSink sink;
  TempDir dir;
  Service service(dir.path() / "data",
                  {"--smtp-url", "smtp://127.0.0.1:" + std::to_string(sink.port()), "--mail-from", "KELT <kelt@example.com>"});
  auto registered = service.post("/api/register", kRegistration);
  ASSERT_EQ(registered.status, 201) << registered.text;
  // Waits for the SMTP session to end, so the whole message is there to search.
  const std::string transcript = sink.transcript();
  EXPECT_NE(transcript.find("MAIL FROM:<kelt@example.com>"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("RCPT TO:<ana@example.com>"), std::string::npos) << transcript;
  std::smatch code;
  ASSERT_TRUE(std::regex_search(transcript, code, std::regex(R"(\n    (\d{6})\r\n)"))) << transcript;
  EXPECT_TRUE(service.new_mail().empty()) << "nothing in the outbox";
  EXPECT_EQ(service.post("/api/verify-email", {{"email", "ana@example.com"}, {"code", code[1].str()}}).status, 200);
  // The code must not show up in the service's log.
  EXPECT_EQ(service.log().find(code[1].str()), std::string::npos);
}

TEST(Mail, AnUnreachableServerIsReportedAsAFailure) {
  int closed_port;
  {
    // Its destructor closes the listener at the end of this block, before the service starts, so
    // the port is known but nobody answers there.
    SmtpSink probe;  // take a free port, then let it go
    closed_port = probe.port();
  }
  TempDir dir;
  Service service(dir.path() / "data", {"--smtp-url", "smtp://127.0.0.1:" + std::to_string(closed_port)});
  auto registered = service.post("/api/register", kRegistration);
  // The failed mail makes the registration itself answer 502, with an error text for the user.
  EXPECT_EQ(registered.status, 502);
  EXPECT_FALSE(registered.body.value("error", "").empty());
}

}  // namespace
}  // namespace companion::testing

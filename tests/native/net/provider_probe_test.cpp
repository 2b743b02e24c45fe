/*
 * Checks two steps behind the provider probe: deriving a socket address and a model-list URL from
 * a base URL, and reporting whether something accepts a connection at that address. The first step
 * is pure text and is pinned by a table. The second runs against real loopback sockets, with a
 * listening port, a closed port and a port that leaves the handshake unanswered.
 */
#include <gtest/gtest.h>

#include "net/net_commands.h"
#include "net/probe_target.h"
#include "test_ports.h"

namespace {

// One table row: the base URL as typed, then the two texts expected from it.
struct TargetCase {
  const char* base_url;
  const char* address;
  const char* models_url;
};

class ProbeTargetRules : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ProbeTargetRules, AddressAndModelList) {
  const auto& c = GetParam();
  const kelt::ProbeTarget target = kelt::probe_target(c.base_url);
  EXPECT_EQ(target.address, c.address) << c.base_url;
  EXPECT_EQ(target.models_url, c.models_url) << c.base_url;
}

// The rows fix the rules by example. A base whose path contains "/v1" loses its trailing slashes
// and gains "/models"; the others gain "/api/tags" with their slashes kept, hence the double slash
// in the fourth row. An address without a port gets ":80".
INSTANTIATE_TEST_SUITE_P(
    Table, ProbeTargetRules,
    ::testing::Values(
        TargetCase{"http://127.0.0.1:11434", "127.0.0.1:11434", "http://127.0.0.1:11434/api/tags"},
        TargetCase{"http://localhost:1234/v1", "localhost:1234", "http://localhost:1234/v1/models"},
        TargetCase{"http://localhost:1234/v1///", "localhost:1234", "http://localhost:1234/v1/models"},
        TargetCase{"http://localhost:11434/", "localhost:11434", "http://localhost:11434//api/tags"},
        TargetCase{"host:1234", "host:1234", "host:1234/api/tags"},
        TargetCase{"https://api.example.com", "api.example.com:80", "https://api.example.com/api/tags"},
        TargetCase{"https://https://http://x.test/a", "x.test:80", "https://https://http://x.test/a/api/tags"},
        TargetCase{"", ":80", "/api/tags"},
        TargetCase{"https://gen.example.com/v1beta", "gen.example.com:80", "https://gen.example.com/v1beta/models"},
        TargetCase{"http://h.test/api/v1/x/", "h.test:80", "http://h.test/api/v1/x/models"},
        TargetCase{"http://[::1]:8080/v1", "[::1]:8080", "http://[::1]:8080/v1/models"},
        TargetCase{"ftp://h.test:21", "ftp:", "ftp://h.test:21/api/tags"}));

// A failed result is recorded and replaced by a null value, so the caller's comparison fails
// instead of dereferencing an error.
kelt::Json probe(const std::string& base_url) {
  const auto r = kelt::scan_ai_provider(base_url);
  EXPECT_TRUE(r);  // the probe never fails
  return r ? *r : kelt::Json();
}

TEST(ProviderProbe, ListenerIsOnline) {
  LoopbackListener listener;
  const std::string base = "http://127.0.0.1:" + std::to_string(listener.port());
  // Comparing the whole dump also pins the key order and the absence of further keys.
  EXPECT_EQ(probe(base).dump(), R"({"status":"online","url":")" + base + R"(/api/tags"})");
  EXPECT_EQ(probe(base + "/v1/")["status"], "online");
  EXPECT_EQ(probe("localhost:" + std::to_string(listener.port()))["status"], "online");
}

TEST(ProviderProbe, ClosedPortAndMalformedAddressesAreOffline) {
  const std::string port = std::to_string(closed_loopback_port());
  for (const std::string& base : {"http://127.0.0.1:" + port, std::string(""), std::string("http://127.0.0.1:"),
                                 std::string("http://127.0.0.1:99999"), std::string("http://127.0.0.1:12ab")}) {
    const auto result = probe(base);
    EXPECT_EQ(result["status"], "offline") << base;
    // The key must come first, as in the online answer.
    EXPECT_EQ(result.begin().key(), "status");
  }
}

// A listener whose accept queue is full drops new handshakes, so the connection neither opens
// nor fails: only the time limit ends the attempt.
TEST(ProviderProbe, UnansweredHandshakeEndsOfflineAtTheLimit) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 so that the system picks a free one; getsockname then reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  std::vector<int> queued;
  // Nonblocking sockets let the test fill the queue without getting stuck in connect itself.
  for (int i = 0; i < 3; ++i) {
    queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(queued.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  EXPECT_EQ(probe("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)))["status"], "offline");
  for (int fd : queued) ::close(fd);
  ::close(listener);
}

}  // namespace

// Who may talk to the service and how often it mails codes: the Host header against DNS
// rebinding, and the code-mail limits per address and per client.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "../../tests/support/raw_client.h"
#include "host_check.h"
#include "options.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

// A complete, valid sign-up in which only the email varies, so a refusal in these tests comes from
// the host or the limits and not from the body.
Json registration(const std::string& email) {
  return {{"email", email}, {"password", "clave1234"}, {"firstName", "Ana"}, {"lastName", "Ruiz"}, {"pseudonym", "ana"}};
}

// Counts the files in the outbox folder, one for each code mailed. A folder that does not exist
// counts as no mail, so the tests can ask before anything was sent.
size_t outbox_size(const Service& service) {
  // Some codes are mailed in the background: give them a moment to land.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto outbox = service.data_dir() / "outbox";
  if (!std::filesystem::exists(outbox)) return 0;
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(outbox), {}));
}

std::string user_count(const Service& service) {
  return query_database(service.data_dir(), "SELECT COUNT(*) FROM users").at(0).at(0);
}

TEST(HostNames, OnlyLoopbackAndConfiguredNamesWithAnyPort) {
  const std::vector<std::string> configured = {"kelt.example.com", "[fd00::5]"};
  // Covers names with and without a port, in mixed case, and IPv6 addresses in the brackets a Host
  // header requires.
  for (const char* host : {"localhost", "localhost:3001", "LocalHost:1", "127.0.0.1", "127.0.0.1:80", "[::1]",
                           "[::1]:3001", "kelt.example.com", "KELT.example.com:443", "[fd00::5]:8080"}) {
    EXPECT_TRUE(host_allowed(host, configured)) << host;
  }
  // The near misses matter most: allowed names used as the start of a longer foreign name, a
  // neighbouring loopback address, IPv6 with missing or broken brackets, and ports that are empty,
  // not numeric or doubled.
  for (const char* host : {"", "evil.example", "evil.example:3001", "localhost.evil.example", "127.0.0.1.nip.io",
                           "127.0.0.2", "::1", "[::1", "[::1]x", "localhost:", "localhost:abc", "localhost:3001:1",
                           "kelt.example.com.evil.example", "0.0.0.0", "[fd00::6]"}) {
    EXPECT_FALSE(host_allowed(host, configured)) << host;
  }
}

TEST(HostNames, AllowedHostsAndTheListeningHostAreRead) {
  // Puts a program name in front, as argv[0] would be, and passes a lookup that finds nothing, so
  // the results depend on the given arguments and the defaults alone.
  const auto parse = [](std::vector<const char*> argv) {
    argv.insert(argv.begin(), "kelt-companion");
    return parse_options(static_cast<int>(argv.size()), argv.data(), [](const char*) { return std::nullopt; });
  };
  auto listed = parse({"--allowed-hosts", "Kelt.Example.com,,fd00::5", "--host", "192.168.1.5"});
  ASSERT_TRUE(listed) << listed.error();
  // One comparison checks four rules: names are lowercased, the empty entry between two commas is
  // dropped, a bare IPv6 address gets its brackets, and the listening host is added at the end.
  EXPECT_EQ(listed->access.allowed_hosts, (std::vector<std::string>{"kelt.example.com", "[fd00::5]", "192.168.1.5"}));
  auto wildcard = parse({"--host", "0.0.0.0"});
  ASSERT_TRUE(wildcard);
  // The wildcard address means listening on every interface; it is not a name to be reached by, so
  // it does not join the list.
  EXPECT_TRUE(wildcard->access.allowed_hosts.empty());
  EXPECT_FALSE(parse({"--allowed-hosts", "evil.example/x"}));
  EXPECT_FALSE(parse({"--code-mails-per-address", "0"}));
  auto defaults = parse({});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->access.code_mails_per_address, 5);
  EXPECT_EQ(defaults->access.code_mails_per_client, 5);
  EXPECT_EQ(defaults->access.code_mail_window_seconds, 3600);
}

class HostCheck : public ::testing::Test {
 protected:
  // Declared before the service, which lives inside it: members are destroyed in reverse order, so
  // the service stops before its directory goes away.
  TempDir dir;
  Service service{dir.path() / "data", {"--allowed-hosts", "kelt.example.com"}};
};

TEST_F(HostCheck, AForeignHostGets421AndNothingRuns) {
  for (const char* host : {"evil.example", "evil.example:3001", "localhost.evil.example"}) {
    // The body would be accepted under an allowed host, so the 421 can only be about the Host
    // header. The counts after the loop show that the sign-up did not run behind the refusal.
    auto answer = service.send("POST", "/api/register", registration("ana@example.com").dump(), {{"Host", host}});
    EXPECT_EQ(answer.status, 421) << host;
    EXPECT_TRUE(answer.body.is_object() && answer.body["error"].is_string()) << answer.text;
  }
  EXPECT_EQ(user_count(service), "0");
  EXPECT_EQ(outbox_size(service), 0u);
}

TEST_F(HostCheck, LoopbackAndConfiguredNamesWithPortsAreServed) {
  const std::string port = std::to_string(service.port());
  int n = 0;
  for (const std::string& host : std::vector<std::string>{"localhost:" + port, "127.0.0.1:" + port, "[::1]:" + port,
                                                          "localhost", "kelt.example.com:8443"}) {
    // A new address for each host keeps one sign-up from affecting the next. Five sign-ups just
    // fit the default of 5 code mails per client, so a longer list of hosts may need a higher
    // limit.
    const std::string email = "ana" + std::to_string(++n) + "@example.com";
    auto answer = service.send("POST", "/api/register", registration(email).dump(), {{"Host", host}});
    EXPECT_EQ(answer.status, 201) << host << ": " << answer.text;
  }
  EXPECT_EQ(user_count(service), "5");
}

TEST_F(HostCheck, Http11WithoutHostIs400AndHttp10WithoutHostIsServed) {
  struct Case {
    std::string head;
    const char* status_line;
  };
  // HTTP/1.1 demands exactly one Host header, so none and two are both refused with 400. HTTP/1.0
  // does not require one; there the 401 shows that the request got through to the route, which
  // then missed a session. These heads are sent raw because an ordinary client would add its own
  // Host.
  const std::vector<Case> cases = {
      {"GET /api/auth/me HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
      {"GET /api/auth/me HTTP/1.1\r\nHost: localhost\r\nHost: evil.example\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 400"},
      {"GET /api/auth/me HTTP/1.0\r\n\r\n", "HTTP/1.1 401"},
  };
  for (const auto& c : cases) {
    kelt::http::test::RawClient client(service.port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(c.head));
    // Reading goes on until the server closes, which is why the 1.1 requests say Connection:
    // close; 1.0 closes by default.
    const std::string answer = client.read_until_closed();
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.head << " -> " << answer.substr(0, 200);
    EXPECT_NE(answer.find("\"error\""), std::string::npos) << answer;
  }
}

// Every route that mails a code draws from the same count of the address it mails.
TEST(CodeMailLimits, TheSixthCodeMailToOneAddressGets429WithRetryAfterAndNoMail) {
  TempDir dir;
  // The client limit is lifted out of the way, so the default of 5 per address is the one that
  // refuses.
  Service service(dir.path() / "data", {"--code-mails-per-client", "100"});
  const std::string token = service.sign_up("ana@example.com");                                        // 1
  ASSERT_EQ(service.post("/api/request-password-change", Json::object(), token).status, 200);           // 2
  // The new address is a different one, yet this counts as the third mail for the account's
  // current address. Were it counted elsewhere, the first refusal below would be only the fifth
  // mail and would pass.
  ASSERT_EQ(service.post("/api/request-email-change", {{"newEmail", "ana@nuevo.example"}}, token).status, 200);  // 3
  ASSERT_EQ(service.post("/api/forgot-password", {{"email", "ana@example.com"}}).status, 200);          // 4
  // The same address in other letter case must add to the same count, not start a new one.
  ASSERT_EQ(service.post("/api/forgot-password", {{"email", "ANA@example.com"}}).status, 200);          // 5
  ASSERT_EQ(outbox_size(service), 5u);

  const std::vector<std::pair<std::string, Json>> refused = {
      {"/api/forgot-password", {{"email", "ana@example.com"}}},
      {"/api/request-password-change", Json::object()},
      {"/api/request-email-change", {{"newEmail", "ana@otro.example"}}},
      {"/api/register", registration("Ana@Example.com")},
  };
  for (const auto& [path, body] : refused) {
    // The token goes along each time because two of these routes act on the signed-in user.
    auto answer = service.post(path, body, token);
    EXPECT_EQ(answer.status, 429) << path << ": " << answer.text;
    // atoll gives 0 for a missing header, which fails the next check. The window is 3600 seconds
    // and began moments ago, so the wait left is just under that; the lower bound of 3500 gives a
    // slow run 100 seconds.
    const long long retry = std::atoll(answer.header("Retry-After").c_str());
    EXPECT_GT(retry, 3500) << path;
    EXPECT_LE(retry, 3600) << path;
    EXPECT_NE(answer.body.value("error", "").find("demasiados correos"), std::string::npos) << answer.text;
  }
  EXPECT_EQ(outbox_size(service), 5u) << "no mail file for a refused request";
  // Another address is another count.
  EXPECT_EQ(service.post("/api/forgot-password", {{"email", "otra@example.com"}}).status, 200);
}

TEST(CodeMailLimits, OneClientMayAskForFiveCodeMailsAcrossAddresses) {
  TempDir dir;
  // The address limit is raised this time, so the count per client is the one being tested.
  Service service(dir.path() / "data", {"--code-mails-per-address", "100", "--code-mails-per-client", "5"});
  for (int i = 1; i <= 5; ++i) {
    const std::string email = "persona" + std::to_string(i) + "@example.com";
    ASSERT_EQ(service.post("/api/register", registration(email)).status, 201) << email;
  }
  // The whole loopback range is one client.
  auto answer = service.post_from("127.0.0.2", "/api/register", registration("persona6@example.com"));
  EXPECT_EQ(answer.status, 429) << answer.text;
  EXPECT_FALSE(answer.header("Retry-After").empty());
  // The count spans routes as well: five sign-ups have used it up for forgot-password, even with
  // an address that has no account.
  EXPECT_EQ(service.post("/api/forgot-password", {{"email", "persona7@example.com"}}).status, 429);
  EXPECT_EQ(user_count(service), "5") << "a refused sign-up stores nothing";
  EXPECT_EQ(outbox_size(service), 5u);
}

// Sign-ups sent at the same moment cannot get past the count while the first ones are still running.
TEST(CodeMailLimits, ParallelSignUpsFromOneClientStopAtTheLimit) {
  TempDir dir;
  Service service(dir.path() / "data", {"--code-mails-per-address", "100", "--code-mails-per-client", "5"});
  constexpr int kRequests = 16;
  // Holds each thread until all 16 have arrived, so the requests leave as close together as
  // possible and overlap in the service.
  std::latch start(kRequests);
  std::atomic<int> created{0}, refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i) {
    // The index is captured by value because the loop changes it while the thread runs. The rest
    // is captured by reference, which holds because the threads are joined before those variables
    // go away.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      const int status = service.post("/api/register", registration("paralelo" + std::to_string(i) + "@example.com")).status;
      if (status == 201) ++created;
      if (status == 429) ++refused;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(created.load(), 5);
  // With 5 created, 11 must be refused. A request that failed in another way would be in neither
  // count and show up here.
  EXPECT_EQ(refused.load(), kRequests - 5);
  EXPECT_EQ(user_count(service), "5");
  EXPECT_EQ(outbox_size(service), 5u);
}

TEST(CodeMailLimits, TheCountStartsOverWhenTheWindowEndsAndInstancesShareIt) {
  TempDir dir;
  const std::vector<std::string> limits = {"--code-mails-per-address", "1", "--code-mail-window-seconds", "2"};
  // Two services run on one data directory, so a count kept in the memory of one process would not
  // pass this test.
  Service first(dir.path() / "data", limits);
  Service second(dir.path() / "data", limits);
  ASSERT_EQ(first.post("/api/register", registration("ana@example.com")).status, 201);
  auto refused = second.post("/api/register", registration("ana@example.com"));
  EXPECT_EQ(refused.status, 429) << "the second instance sees the first one's count";
  const long long retry = std::atoll(refused.header("Retry-After").c_str());
  // The wait is never given as 0, which would invite a retry while the window is still open.
  EXPECT_GE(retry, 1);
  EXPECT_LE(retry, 2);
  // Slightly longer than the window of 2 seconds, so that it has surely ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(second.post("/api/register", registration("ana@example.com")).status, 201);
  // Three requests leave two mails, as the refused one sent none. The folder is shared, so the
  // first service's outbox also shows what the second one mailed.
  EXPECT_EQ(outbox_size(first), 2u);
}

}  // namespace
}  // namespace companion::testing

// Guessing passwords and one-time codes: the per-account allowance holds however the
// guesses arrive, and one client on this machine is slowed down without locking anybody out.
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <map>
#include <regex>
#include <thread>

#include "attempt_limiter.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

// Bursts of wrong passwords and codes go to a running service, and the statuses that come back
// show how many guesses were judged and how many were turned away with 429. in_parallel releases
// the requests together and tallies the statuses, and expect_allowance_held judges the tally. The
// burst tests then send the right secret, which must meet 429 too. The remaining tests cover the
// limit on one client and how client_of groups addresses into clients.
constexpr int kAllowance = 5;  // guesses per account and window

// Sends `count` requests at the same moment; answers how many got each status.
std::map<int, int> in_parallel(int count, const std::function<Answer(int)>& send) {
  // Sized before the threads start, so that each thread writes its own element and no lock is
  // needed.
  std::vector<int> statuses(static_cast<size_t>(count));
  std::latch start(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      // The latch opens when all `count` threads have arrived, so the requests overlap instead of
      // trickling out as threads are created.
      start.arrive_and_wait();
      statuses[static_cast<size_t>(i)] = send(i).status;
    });
  }
  for (auto& thread : threads) thread.join();
  std::map<int, int> tally;
  for (int status : statuses) ++tally[status];
  return tally;
}

std::string describe(const std::map<int, int>& tally) {
  std::string text;
  for (const auto& [status, count] : tally) text += std::to_string(status) + "×" + std::to_string(count) + " ";
  return text;
}

// At most the allowance was checked (answered `checked_status`), everything else waited.
void expect_allowance_held(const std::map<int, int>& tally, int checked_status, int total) {
  const int checked = tally.contains(checked_status) ? tally.at(checked_status) : 0;
  const int refused = tally.contains(429) ? tally.at(429) : 0;
  EXPECT_LE(checked, kAllowance) << describe(tally);
  // Without a lower bound a service that refused everything would pass.
  EXPECT_GE(checked, 1) << describe(tally);
  // A third status, such as a 500, breaks this sum; for 100 requests, 5 checked and 95 refused is
  // a pass.
  EXPECT_EQ(checked + refused, total) << describe(tally);
}

std::string wrong_code(const std::string& right, int i) {
  char text[8];
  std::snprintf(text, sizeof text, "%06d", i);
  // Guess 7 becomes "000007". Should the number equal the real code, a seven-character text takes
  // its place, so no guess in the burst can be right.
  return text == right ? "999999x" : text;
}

class Guessing : public ::testing::Test {
 protected:
  TempDir dir;
  // Password hashing as slow as a small real setting, so that guesses overlap while checked.
  Service service{dir.path() / "data", {"--hash-mem-kib", "8192", "--hash-ops", "2"}};
};

TEST_F(Guessing, ParallelWrongLoginsAreCheckedOnlyUpToTheAllowance) {
  service.sign_up("ana@example.com");
  const auto tally = in_parallel(100, [&](int) {
    return service.post("/api/login", {{"email", "ana@example.com"}, {"password", "mala12345"}});
  });
  expect_allowance_held(tally, 401, 100);
  // The right password is refused as well: once the allowance is spent, the account waits whatever
  // the next guess is.
  EXPECT_EQ(service.post("/api/login", {{"email", "ana@example.com"}, {"password", "clave1234"}}).status, 429);
}

TEST_F(Guessing, ParallelResetGuessesCannotReachTheRightCode) {
  service.sign_up("ana@example.com");
  ASSERT_EQ(service.post("/api/forgot-password", {{"email", "ana@example.com"}}).status, 200);
  const std::string code = service.take_code("ana@example.com");
  const auto password_hash = [&] { return query_database(service.data_dir(), "SELECT password_hash FROM users"); };
  const auto before = password_hash();

  // From many local addresses at once, as a guesser on this machine can.
  const auto tally = in_parallel(60, [&](int i) {
    return service.post_from("127.0.0." + std::to_string(i % 50 + 1), "/api/reset-password",
                             {{"email", "ana@example.com"}, {"code", wrong_code(code, i)}, {"newPassword", "intrusa123"}});
  });
  expect_allowance_held(tally, 400, 60);
  auto late = service.post("/api/reset-password", {{"email", "ana@example.com"}, {"code", code}, {"newPassword", "intrusa123"}});
  EXPECT_EQ(late.status, 429) << "the right code arrives after the allowance is spent";
  EXPECT_EQ(password_hash(), before);
}

TEST_F(Guessing, ParallelCodeChecksAreCheckedOnlyUpToTheAllowance) {
  // Registered directly, not through sign_up, because the verify-email case needs her code still
  // unused.
  ASSERT_EQ(service.post("/api/register", {{"email", "eva@example.com"}, {"password", "clave1234"}, {"firstName", "Eva"},
                                           {"lastName", "Gil"}, {"pseudonym", "eva"}})
                .status,
            201);
  const std::string eva_code = service.take_code("eva@example.com");
  const std::string ana = service.sign_up("ana@example.com");
  const std::string luis = service.sign_up("luis@example.com");
  ASSERT_EQ(service.post("/api/request-email-change", {{"newEmail", "ana2@example.com"}}, ana).status, 200);
  const std::string ana_code = service.take_code("ana@example.com");
  ASSERT_EQ(service.send("POST", "/api/request-password-change", "", {{"Authorization", "Bearer " + luis}}).status, 200);
  const std::string luis_code = service.take_code("luis@example.com");

  struct Case {
    std::string path;
    std::function<Json(const std::string& code)> body;
    std::string token;
    std::string right_code;
  };
  const std::vector<Case> cases = {
      {"/api/verify-email", [](const std::string& c) { return Json{{"email", "eva@example.com"}, {"code", c}}; }, "", eva_code},
      {"/api/verify-email-change", [](const std::string& c) { return Json{{"newEmail", "ana2@example.com"}, {"code", c}}; },
       ana, ana_code},
      {"/api/verify-password-change", [](const std::string& c) { return Json{{"newPassword", "nueva1234"}, {"code", c}}; },
       luis, luis_code},
  };
  // The three cases belong to three accounts, so the guesses spent in one leave the next with a
  // full allowance.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto tally = in_parallel(30, [&](int i) { return service.post(c.path, c.body(wrong_code(c.right_code, i)), c.token); });
    expect_allowance_held(tally, 400, 30);
    EXPECT_EQ(service.post(c.path, c.body(c.right_code), c.token).status, 429);
  }
}

int wait_seconds(const Answer& answer) {
  std::smatch match;
  const std::string error = answer.body.value("error", "");
  // match points into `error`, which therefore has to be a named string that outlives it. "en 1
  // segundo." gives 1 and "en 3 segundos." gives 3; other wording gives -1.
  if (!std::regex_search(error, match, std::regex(R"(en (\d+) segundos?\.)"))) return -1;
  return std::stoi(match[1]);
}

TEST_F(Guessing, TheLoopbackRangeIsOneClientThatIsSlowedDownNotLockedOut) {
  service.sign_up("ana@example.com");
  const std::vector<std::string> addresses = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
  int answered = 0;
  Answer refused;
  for (int i = 0; i < 60 && refused.status == 0; ++i) {
    // A new account name each time keeps the per-account allowance out of play, so the refusal has
    // to come from the limit on the client.
    const std::string probe = "probe" + std::to_string(i) + "@example.com";
    auto answer = service.post_from(addresses[i % 3], "/api/login", {{"email", probe}, {"password", "mala12345"}});
    if (answer.status == 401) ++answered;
    else refused = answer;
  }
  EXPECT_EQ(refused.status, 429) << refused.text;
  // Sixty requests put only 20 on each address, so a limit kept per address would be met much
  // later or not at all.
  EXPECT_LE(answered, 22) << "wrong passwords from three loopback addresses count as one client's";

  // The owner of another account, on the same machine, waits seconds, not a quarter hour.
  const auto start = std::chrono::steady_clock::now();
  Answer owner;
  for (int tries = 0; tries < 4; ++tries) {
    owner = service.post_from("127.0.0.4", "/api/login", {{"email", "ana@example.com"}, {"password", "clave1234"}});
    if (owner.status != 429) break;
    const int wait = wait_seconds(owner);
    // Also catches the -1 of an unreadable message before it is used as a sleep time.
    ASSERT_GE(wait, 1) << owner.text;
    ASSERT_LE(wait, 5) << owner.text;
    std::this_thread::sleep_for(std::chrono::seconds(wait));
  }
  EXPECT_EQ(owner.status, 200) << owner.text;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// An IPv4 address wrapped in IPv6 counts as the IPv4 one, loopback of either family is one client,
// and other IPv6 addresses are cut to their first 64 bits, with the zone after % dropped.
TEST(ClientOfAddress, GroupsTheAddressesOneClientControls) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"127.0.0.1", "loopback"},
      {"127.8.9.10", "loopback"},
      {"::1", "loopback"},
      {"::ffff:127.0.0.2", "loopback"},
      {"::ffff:10.0.0.7", "10.0.0.7"},
      {"10.0.0.7", "10.0.0.7"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::9", "2001:db8:1:2::/64"},
      {"fe80::1%eth0", "fe80::/64"},
  };
  for (const auto& [address, client] : cases) EXPECT_EQ(client_of(address), client) << address;
}

}  // namespace
}  // namespace companion::testing

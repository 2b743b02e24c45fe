// The administrator's usage figures: requests counted per day and endpoint (ids collapsed, any
// unknown path under one name, kept across a restart), and model tokens per account and
// provider, both only for a CEO.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "admin/token_usage.h"
#include "attempt_limiter.h"
#include "code_key.h"
#include "database.h"
#include "mailer.h"
#include "secrets.h"
#include "service_harness.h"
#include "test_database.h"
#include "settings_vault.h"
#include "utc_time.h"

namespace companion::testing {
namespace {

// Checks the daily request counts and the model token sums from both sides: through the
// administrator's endpoints, and by reading or planting rows in the database itself. The constant
// is one day in milliseconds, from which the tests name past days and place rows inside or outside
// a window. Looking at the figures is itself a counted request, so tests compare two looks or
// allow for the extra one. Where stored request counts are read directly, the service is stopped
// first.
constexpr long long kDayMs = 86'400'000;

// Gives the day as year-month-day text, the form stored in the tables, in which text order is also
// date order.
std::string day_before(int days) { return utc_text(now_ms() - days * kDayMs, "%Y-%m-%d"); }

struct Counts {
  long long requests = 0, client_errors = 0, server_errors = 0;
  bool operator==(const Counts&) const = default;
};

// Lets googletest print the three figures when a comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << "{" << c.requests << ", " << c.client_errors << ", " << c.server_errors << "}";
}

// The service sits in an optional so that a test can stop it with reset and start another on the
// same folder with emplace. The sessions in `ceo` and `user` outlive it, and the restart test goes
// on using `ceo` with the new service.
class UsageStats : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path data = dir.path() / "data";
  std::optional<Service> service{std::in_place, data};
  std::string ceo = service->sign_up("ceo@example.com");
  std::string user = service->sign_up("ana@example.com");

  Answer analytics(const std::string& query = "") { return service->get("/api/analytics" + query, ceo); }

  // Today's rows by endpoint.
  std::map<std::string, Counts> today() {
    // Each call adds one to GET /api/analytics, so two looks differ there even when nothing else
    // was asked in between.
    auto answer = analytics("?days=1");
    EXPECT_EQ(answer.status, 200) << answer.text;
    std::map<std::string, Counts> rows;
    for (const auto& row : answer.body["rows"]) {
      EXPECT_EQ(row["day"], day_before(0));
      rows[row["endpoint"]] = {row["requests"], row["clientErrors"], row["serverErrors"]};
    }
    return rows;
  }

  std::string user_id(const std::string& email) {
    for (const auto& entry : service->get("/api/users", ceo).body) {
      if (entry["email"] == email) return entry["_id"];
    }
    // Marks the test as failed but does not stop it; a caller that passes the empty id to
    // std::stoll then ends with an exception.
    ADD_FAILURE() << "no user " << email;
    return "";
  }
};

TEST_F(UsageStats, CountsEachEndpointWithIdsCollapsedAndUnknownPathsTogether) {
  const std::string chat = service->post("/api/chats", {{"firstMessage", "hola"}}, user).body["_id"];
  const std::string ana = user_id("ana@example.com");
  // Taken after the chat and the user id are fetched, so those two requests do not show up as
  // growth.
  const auto before = today();

  EXPECT_EQ(service->get("/api/chats/" + chat, user).status, 200);
  EXPECT_EQ(service->get("/api/chats/999999", user).status, 404);
  EXPECT_EQ(service->put("/api/users/" + ana + "/role", {{"role", "USER"}}, ceo).status, 200);
  EXPECT_EQ(service->put("/api/users/" + ana + "/role", {{"role", "jefe"}}, ceo).status, 400);
  EXPECT_EQ(service->post("/api/execute-sandbox", Json::object(), user).status, 400);
  EXPECT_EQ(service->get("/api/nowhere/" + chat, user).status, 404);
  EXPECT_EQ(service->send("BREW", "/api/chats", "").status, 404);
  EXPECT_EQ(service->del("/" + ana, user).status, 404);

  const auto after = today();
  // Figures are requests, client errors and server errors. One 200 and one 404 on chats make {2,
  // 1, 0}: a missing id still counts under its own endpoint. The unknown path, the unknown method
  // on a known path and the bare id all go to "other", hence {3, 3, 0}.
  const std::map<std::string, Counts> expected_growth = {
      {"GET /api/chats/{id}", {2, 1, 0}},
      {"PUT /api/users/{id}/role", {2, 1, 0}},
      {"POST /api/execute-sandbox", {1, 1, 0}},
      {"other", {3, 3, 0}},
      {"GET /api/analytics", {1, 0, 0}},  // the first look
  };
  for (const auto& [endpoint, growth] : expected_growth) {
    // An endpoint missing from a look counts as zeros, because `at` would throw.
    const Counts was = before.contains(endpoint) ? before.at(endpoint) : Counts{};
    const Counts now = after.contains(endpoint) ? after.at(endpoint) : Counts{};
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((Counts{now.requests - was.requests, now.client_errors - was.client_errors,
                      now.server_errors - was.server_errors}),
              growth)
        << endpoint;
  }
  // Looks through all of today's rows, because a raw id, path or method in a name would let
  // clients add rows without end.
  for (const auto& [endpoint, counts] : after) {
    EXPECT_EQ(endpoint.find(chat), std::string::npos) << endpoint;
    EXPECT_EQ(endpoint.find("nowhere"), std::string::npos) << endpoint;
    EXPECT_EQ(endpoint.find("BREW"), std::string::npos) << endpoint;
  }
  EXPECT_TRUE(after.contains("POST /api/register") && after.contains("POST /api/login"));
}

TEST_F(UsageStats, DaysChooseTheWindowNewestDayFirstThenBusiestEndpoint) {
  // Values go in by position: day, endpoint, requests, client errors, server errors. The row of 40
  // days ago is large, so it would stand out in any window that wrongly took it in.
  query_database(data, "INSERT INTO request_counts VALUES ('" + day_before(1) + "', 'GET /api/tasks', 7, 2, 1), ('" +
                           day_before(1) + "', 'GET /api/chats', 9, 0, 0), ('" + day_before(40) +
                           "', 'GET /api/tasks', 1000, 0, 0)");
  // Today is one of the days asked for, so 2 reaches back to yesterday and 41 is the smallest
  // window that shows the row of 40 days ago. Without a query the window is 30 days.
  const struct {
    std::string query;
    int days;
    std::set<std::string> days_shown;
  } cases[] = {
      {"?days=1", 1, {day_before(0)}},
      {"?days=2", 2, {day_before(0), day_before(1)}},
      {"", 30, {day_before(0), day_before(1)}},
      {"?days=41", 41, {day_before(0), day_before(1), day_before(40)}},
      {"?days=366", 366, {day_before(0), day_before(1), day_before(40)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto answer = analytics(c.query);
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.body["days"], c.days);
    std::set<std::string> shown;
    Counts totals;
    const Json* previous = nullptr;
    for (const auto& row : answer.body["rows"]) {
      shown.insert(row["day"].get<std::string>());
      totals.requests += row["requests"].get<long long>();
      totals.client_errors += row["clientErrors"].get<long long>();
      totals.server_errors += row["serverErrors"].get<long long>();
      if (previous) {
        const bool newer_day = (*previous)["day"] > row["day"];
        // Equal request counts may come in either order; only a busier endpoint after a quieter
        // one on the same day fails.
        const bool same_day_busier = (*previous)["day"] == row["day"] && (*previous)["requests"] >= row["requests"];
        EXPECT_TRUE(newer_day || same_day_busier) << *previous << " before " << row;
      }
      // `row` refers to an element inside answer.body, so its address is still good on the next
      // turn.
      previous = &row;
    }
    EXPECT_EQ(shown, c.days_shown);
    // The totals must cover just the rows in the window, not the whole table.
    const auto& sums = answer.body["totals"];
    EXPECT_EQ(totals, (Counts{sums["requests"], sums["clientErrors"], sums["serverErrors"]}));
  }
  const auto yesterday = analytics("?days=2").body["rows"];
  const auto first_of_yesterday =
      std::find_if(yesterday.begin(), yesterday.end(), [](const Json& row) { return row["day"] == day_before(1); });
  ASSERT_NE(first_of_yesterday, yesterday.end());
  // Chats had 9 requests against 7 for tasks, so it comes first although it was inserted second.
  // The row after it is tasks, with its 2 client errors.
  EXPECT_EQ((*first_of_yesterday)["endpoint"], "GET /api/chats");
  EXPECT_EQ((*std::next(first_of_yesterday))["clientErrors"], 2);
}

TEST_F(UsageStats, CountsSurviveARestart) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(service->get("/api/chats", user).status, 200);
  EXPECT_EQ(service->get("/api/chats/nada", user).status, 404);
  auto seen = today();
  service.reset();  // SIGTERM
  // Read once the service has stopped, so the counts must have reached the database by then. The
  // id "nada" collapses like a numeric one, and its 404 is both the one request and the one client
  // error; the three list calls belong to another endpoint.
  const auto stored = query_database(
      data, "SELECT requests, client_errors FROM request_counts WHERE endpoint = 'GET /api/chats/{id}'");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0], (std::vector<std::string>{"1", "1"}));

  service.emplace(data);
  auto again = today();
  // Nothing else was asked between the two looks, so every other endpoint must match exactly and
  // the restart itself must add nothing.
  seen["GET /api/analytics"].requests += 1;  // the look before the restart
  EXPECT_EQ(again, seen);
}

TEST_F(UsageStats, OnlyTheAdministratorMayLookAndDaysMustBeSensible) {
  // 1 and 366 pass while 0 and 367 do not. 2.5 and 7x show that a leading number is not enough:
  // the whole text must be an integer. An ordinary account gets 403 even with a valid number of
  // days.
  const struct {
    std::string query;
    bool as_ceo;
    int status;
  } cases[] = {
      {"", false, 401},         {"?days=5", false, 403},  {"?days=0", true, 400},   {"?days=367", true, 400},
      {"?days=-1", true, 400},  {"?days=abc", true, 400}, {"?days=", true, 400},    {"?days=2.5", true, 400},
      {"?days=7x", true, 400},  {"?days=1", true, 200},   {"?days=366", true, 200},
  };
  for (const char* path : {"/api/analytics", "/api/ceo/token-stats"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(path + c.query + (c.as_ceo ? " as CEO" : ""));
      // A case that expects 401 is sent with no session at all, so its as_ceo flag plays no part.
      const bool anonymous = c.status == 401;
      auto answer = service->get(path + c.query, anonymous ? "" : c.as_ceo ? ceo : user);
      EXPECT_EQ(answer.status, c.status) << answer.text;
      EXPECT_EQ(answer.body.contains("error"), c.status != 200) << answer.text;
    }
  }
}

TEST_F(UsageStats, TokenUsageIsSummedPerAccountAndProviderOverTheDays) {
  const std::int64_t ana = std::stoll(user_id("ana@example.com"));
  const std::int64_t boss = std::stoll(user_id("ceo@example.com"));
  {
    // Builds by hand what record_token_usage needs, on the folder the running service is using, so
    // usage can be recorded without a model call. The block closes this second access to the
    // database before the service is asked for the sums.
    auto db = open_test_database(data);
    ASSERT_TRUE(db) << db.error();
    auto vault = SettingsVault::load_or_create(data / "settings.key");
    auto code_key = CodeKey::load_or_create(data / "code.key");
    ASSERT_TRUE(vault && code_key);
    Mailer mailer(MailSettings{}, data / "outbox");
    PasswordHasher hasher(1, 8192, 1);
    ClientThrottle throttle(**db, "guess", 1, std::chrono::milliseconds(1000));
    ModelGateway models(**db, ModelSettings{});
    Services services{**db, mailer, hasher, throttle, *code_key, *vault, models};
    // The two openai records merge into one row: 2 requests, 200 in, 100 out, 1 estimated. The
    // negative input further down counts as 0, while its 1000 output tokens stay.
    record_token_usage(services, ana, "openai", {.in = 100, .out = 50});
    record_token_usage(services, ana, "openai", {.in = 100, .out = 50, .estimated = true});
    record_token_usage(services, boss, "groq", {.in = 10, .out = 5, .estimated = true});
    record_token_usage(services, ana, "anthropic", {.in = -5, .out = 1000});
    record_token_usage(services, 999'999, "openai", {.in = 1, .out = 1});  // no such account: nothing, no throw
  }
  // Columns are account, provider, day, requests, tokens in, tokens out and estimated requests. At
  // 40 days old, the row lies outside the default window but within 366 days.
  query_database(data, "INSERT INTO token_usage VALUES (" + std::to_string(boss) + ", 'openai', '" + day_before(40) +
                           "', 3, 1000000, 0, 0)");

  const auto row = [](std::int64_t id, const char* email, const char* provider, int requests, long long in, long long out,
                      int estimated) {
    return Json{{"userId", std::to_string(id)}, {"email", email},  {"provider", provider},
                {"requests", requests},         {"tokensIn", in},  {"tokensOut", out},
                {"estimatedRequests", estimated}};
  };
  // Rows come by tokens in and out together, largest first: 1000, 300, 15. The old row, with a
  // million, therefore goes in front.
  const Json recent = Json::array({row(ana, "ana@example.com", "anthropic", 1, 0, 1000, 0),
                                   row(ana, "ana@example.com", "openai", 2, 200, 100, 1),
                                   row(boss, "ceo@example.com", "groq", 1, 10, 5, 1)});
  Json with_old = recent;
  with_old.insert(with_old.begin(), row(boss, "ceo@example.com", "openai", 3, 1000000, 0, 0));
  // The default totals add up the three recent rows: 1+2+1 requests, 0+200+10 in, 1000+100+5 out,
  // 0+1+1 estimated. Had the unknown account been recorded, they would be 5, 211 and 1106.
  const struct {
    std::string query;
    Json rows;
    Json totals;
  } cases[] = {
      {"", recent, {{"requests", 4}, {"tokensIn", 210}, {"tokensOut", 1105}, {"estimatedRequests", 2}}},
      {"?days=366", with_old, {{"requests", 7}, {"tokensIn", 1000210}, {"tokensOut", 1105}, {"estimatedRequests", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto answer = service->get("/api/ceo/token-stats" + c.query, ceo);
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.body["rows"], c.rows);
    EXPECT_EQ(answer.body["totals"], c.totals);
  }
}

TEST(UsageTokens, EstimateIsAboutFourCharactersAToken) {
  // The estimate rounds up, so five characters make 2 tokens. It counts characters, not bytes: the
  // eight accented letters take 16 bytes in UTF-8 yet give 2, not 4.
  const struct {
    std::string text;
    std::int64_t tokens;
  } cases[] = {{"", 0}, {"abcd", 1}, {"abcde", 2}, {"ñññññññß", 2}, {std::string(4000, 'x'), 1000}};
  for (const auto& c : cases) EXPECT_EQ(estimate_tokens(c.text), c.tokens) << c.text;
}

TEST_F(UsageStats, StrangePathsFromManyClientsStayOneRow) {
  std::vector<std::thread> clients;
  for (int t = 0; t < 8; ++t) {
    // `t` is captured by value because the loop goes on changing it. As the seed, it gives each
    // thread its own repeatable sequence, with no generator shared between threads.
    clients.emplace_back([this, t] {
      std::mt19937 random(t);
      const char* methods[] = {"GET", "POST", "DELETE", "PROPFIND", "X-EVIL"};
      for (int i = 0; i < 40; ++i) {
        const std::string path = "/api/" + std::to_string(random()) + "/" + std::to_string(random());
        EXPECT_EQ(service->send(methods[random() % 5], path, "").status, 404) << path;
      }
    });
  }
  // All clients must be done before the reset, since they send through the same service object.
  for (auto& client : clients) client.join();
  service.reset();
  const auto rows = query_database(data, "SELECT endpoint, requests, client_errors FROM request_counts ORDER BY endpoint");
  // Eight clients with 40 requests each make the 320 under "other", all of them 404. The 2s come
  // from the fixture, which signs up two accounts.
  const std::vector<std::vector<std::string>> expected = {{"POST /api/login", "2", "0"},
                                                          {"POST /api/register", "2", "0"},
                                                          {"POST /api/verify-email", "2", "0"},
                                                          {"other", "320", "320"}};
  EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace companion::testing

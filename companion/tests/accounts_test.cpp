/*
 * Runs the account endpoints end to end against a service started on a temporary data directory,
 * checking statuses, Spanish messages and what ends up in the database. A test registers an
 * address, reads the mailed code back with take_code and posts it to the matching verify endpoint;
 * login then yields the token that later requests carry. Each test has its own directory, so the
 * first account signed up in it becomes CEO. Codes are single use and mail accumulates, so the
 * order of requests within a test matters. Where HTTP cannot show or cause a state, such as stored
 * hashes or an expired code, query_database works on the service's database directly.
 */
#include <gtest/gtest.h>

#include "secrets.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

class Accounts : public ::testing::Test {
 protected:
  // Declared before the service because members are built in this order and destroyed in reverse:
  // the directory exists before the service starts and outlives it.
  TempDir dir;
  Service service{dir.path() / "data"};

  // Leaves the account unverified and returns the raw answer without asserting, so tests can use
  // it for refusals too. The default password has to match the one service.login falls back to,
  // because the life cycle test logs this account in without naming a password.
  Answer register_user(const std::string& email, const std::string& password = "clave1234") {
    return service.post("/api/register", {{"email", email},
                                          {"password", password},
                                          {"firstName", "Ana"},
                                          {"lastName", "Pérez"},
                                          {"pseudonym", "ana"}});
  }
};

// A body that is not a JSON object gives an empty string, because value() throws on other JSON
// types; the comparison in the test then fails with a readable message.
std::string error_of(const Answer& answer) { return answer.body.is_object() ? answer.body.value("error", "") : ""; }

TEST_F(Accounts, WholeLifeCycleFromRegistrationToPasswordReset) {
  std::vector<std::string> secrets;  // every code and token, to look for in the log afterwards

  // The outer spaces and mixed case are deliberate. The service trims the address and keeps its
  // spelling, as /api/auth/me shows below, while login and verification match it in any case.
  auto registered = register_user(" Ana.Perez@Example.COM ");
  ASSERT_EQ(registered.status, 201) << registered.text;
  EXPECT_EQ(registered.body["message"], "Cuenta creada. Revisa tu correo para verificar.");

  // The password is right, so the 403 can only come from the missing verification; a wrong
  // password would give 401.
  auto unverified = service.post("/api/login", {{"email", "ana.perez@example.com"}, {"password", "clave1234"}});
  EXPECT_EQ(unverified.status, 403);
  EXPECT_NE(error_of(unverified).find("no está verificada"), std::string::npos) << unverified.text;

  const std::string code = service.take_code("Ana.Perez@Example.COM");
  secrets.push_back(code);
  auto verified = service.post("/api/verify-email", {{"email", "ANA.PEREZ@example.com"}, {"code", code}});
  ASSERT_EQ(verified.status, 200) << verified.text;

  auto login = service.post("/api/login", {{"email", "ana.perez@example.com"}, {"password", "clave1234"}});
  ASSERT_EQ(login.status, 200) << login.text;
  const std::string token = login.body["token"];
  secrets.push_back(token);
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(login.body["user"]["role"], "CEO") << "the first account on a fresh database leads";

  auto me = service.get("/api/auth/me", token);
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["user"]["email"], "Ana.Perez@Example.COM");
  EXPECT_EQ(me.body["user"]["role"], "CEO");

  const std::string second = service.sign_up("luis@example.com");
  secrets.push_back(second);
  EXPECT_EQ(service.get("/api/auth/me", second).body["user"]["role"], "USER");

  // E-mail change: the code goes to the current address.
  auto asked = service.post("/api/request-email-change", {{"newEmail", "ana@nuevo.example"}}, token);
  ASSERT_EQ(asked.status, 200) << asked.text;
  const std::string email_code = service.take_code("Ana.Perez@Example.COM");
  secrets.push_back(email_code);
  auto changed = service.post("/api/verify-email-change", {{"newEmail", "ana@nuevo.example"}, {"code", email_code}}, token);
  ASSERT_EQ(changed.status, 200) << changed.text;
  EXPECT_EQ(service.get("/api/auth/me", token).body["user"]["email"], "ana@nuevo.example");
  // The password is still valid, but the old address no longer belongs to an account, so the
  // answer is the same 401 as for an unknown one.
  EXPECT_EQ(service.post("/api/login", {{"email", "ana.perez@example.com"}, {"password", "clave1234"}}).status, 401);

  // Password change from one session ends the others.
  const std::string other_session = service.login("ana@nuevo.example");
  secrets.push_back(other_session);
  ASSERT_EQ(service.get("/api/auth/me", other_session).status, 200);
  // Uses send rather than post because this request has an empty body; the token therefore goes
  // into the Authorization header by hand.
  auto asked_password = service.send("POST", "/api/request-password-change", "", {{"Authorization", "Bearer " + token}});
  ASSERT_EQ(asked_password.status, 200) << asked_password.text;
  const std::string password_code = service.take_code("ana@nuevo.example");
  secrets.push_back(password_code);
  auto new_password =
      service.post("/api/verify-password-change", {{"newPassword", "otraClave99"}, {"code", password_code}}, token);
  ASSERT_EQ(new_password.status, 200) << new_password.text;
  // The three checks belong together: the session that made the change survives, the other one is
  // closed, and the old password stops working.
  EXPECT_EQ(service.get("/api/auth/me", token).status, 200) << "the session that changed it stays";
  EXPECT_EQ(service.get("/api/auth/me", other_session).status, 401);
  EXPECT_EQ(service.post("/api/login", {{"email", "ana@nuevo.example"}, {"password", "clave1234"}}).status, 401);
  secrets.push_back(service.login("ana@nuevo.example", "otraClave99"));

  // Forgotten password: a reset ends every session.
  auto forgot = service.post("/api/forgot-password", {{"email", "ana@nuevo.example"}});
  ASSERT_EQ(forgot.status, 200);
  EXPECT_FALSE(forgot.body["message"].get<std::string>().empty());
  const std::string reset_code = service.take_code("ana@nuevo.example");
  secrets.push_back(reset_code);
  auto reset = service.post("/api/reset-password",
                            {{"email", "ana@nuevo.example"}, {"code", reset_code}, {"newPassword", "tercera333"}});
  ASSERT_EQ(reset.status, 200) << reset.text;
  // Unlike the password change above, a reset is made without a session, so there is none to spare
  // and even this token ends.
  EXPECT_EQ(service.get("/api/auth/me", token).status, 401);
  // The new password here meets the password rule, so the 400 can only be due to the spent code.
  auto again = service.post("/api/reset-password",
                            {{"email", "ana@nuevo.example"}, {"code", reset_code}, {"newPassword", "cuarta4444"}});
  EXPECT_EQ(again.status, 400) << "a code works once";
  secrets.push_back(service.login("ana@nuevo.example", "tercera333"));

  const std::string log = service.log();
  // Shows that the log was really read and has content; with an empty log the search for secrets
  // below would pass without proving anything.
  EXPECT_NE(log.find("written to"), std::string::npos) << "the log names each outbox file";
  for (const auto& secret : secrets) EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds a secret";
}

// After one sign_up, which registers, verifies and logs in, the database should hold one user, one
// session and no codes. The raw token is compared through its SHA-256, so storing the token itself
// would fail the test.
TEST_F(Accounts, StoresOnlyArgon2idHashesAndTokenHashes) {
  const std::string token = service.sign_up("ana@example.com");
  const auto users = query_database(service.data_dir(), "SELECT password_hash FROM users");
  ASSERT_EQ(users.size(), 1u);
  EXPECT_TRUE(users[0][0].starts_with("$argon2id$")) << users[0][0];
  const auto sessions = query_database(service.data_dir(), "SELECT token_hash FROM sessions");
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0][0], sha256_hex(token));
  const auto codes = query_database(service.data_dir(), "SELECT code_hash FROM codes");
  EXPECT_TRUE(codes.empty()) << "a used code is gone";
}

// The account created first is what the duplicate case collides with. It is also the existing
// account in the comparison of a wrong password with an unknown address.
TEST_F(Accounts, RefusesBadRegistrationsAndLogins) {
  service.sign_up("ana@example.com");
  const std::string rule = "La clave debe tener al menos 8 caracteres, letras y números.";
  struct Case {
    Json body;
    int status;
    std::string error;
  };
  const Json base = {{"email", "nuevo@example.com"}, {"password", "clave1234"}, {"firstName", "A"},
                     {"lastName", "B"},              {"pseudonym", "c"}};
  // Returns a copy of the valid body with one field replaced, so each case has a single reason to
  // be refused and base stays intact for the next.
  const auto with = [&](const char* key, Json value) {
    Json body = base;
    body[key] = std::move(value);
    return body;
  };
  // Removing the key needs its own body, since the helper above can only set values. An absent
  // field and one holding only spaces get the same kind of message.
  Json missing = base;
  missing.erase("pseudonym");
  // Each password breaks one part of the rule: "abc1234" has letters and digits but 7 characters,
  // "abcdefgh" has no digit and "12345678" has no letter. The 409 row differs from the existing
  // address in case and a trailing space, so it also checks that addresses are normalised before
  // the lookup.
  const std::vector<Case> cases = {
      {with("password", "abc1234"), 400, rule},
      {with("password", "abcdefgh"), 400, rule},
      {with("password", "12345678"), 400, rule},
      {with("email", "sin-arroba"), 400, "El correo electrónico no es válido."},
      {with("email", "a@b@c"), 400, "El correo electrónico no es válido."},
      {with("email", "ANA@example.com "), 409, "Ya existe una cuenta con ese correo."},
      {missing, 400, "Falta el campo \"pseudonym\"."},
      {with("firstName", "   "), 400, "Falta el campo \"firstName\"."},
      {with("email", 42), 400, "El campo \"email\" debe ser texto."},
  };
  for (const auto& c : cases) {
    auto answer = service.post("/api/register", c.body);
    EXPECT_EQ(answer.status, c.status) << c.body.dump();
    EXPECT_EQ(error_of(answer), c.error) << c.body.dump();
  }
  // Length is counted in UTF-16 units, where each of these emoji takes two: 3 + 2 + 2 = 7 is
  // refused, and one more letter makes 8. Counting UTF-8 bytes would accept the first password
  // (11), and counting code points would refuse the second (6).
  EXPECT_EQ(register_user("emoji@example.com", "ab1😀😀").status, 400) << "counted as the screen counts: 7 units";
  EXPECT_EQ(register_user("emoji@example.com", "ab1😀😀x").status, 201);

  auto wrong = service.post("/api/login", {{"email", "ana@example.com"}, {"password", "incorrecta1"}});
  auto unknown = service.post("/api/login", {{"email", "nadie@example.com"}, {"password", "incorrecta1"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(error_of(wrong), error_of(unknown)) << "a login does not tell which accounts exist";
  EXPECT_EQ(error_of(wrong), "Correo o clave incorrectos.");

  // In turn: no header at all, a scheme with an empty token, a malformed token, a token of the
  // right length that was never issued, and another scheme. The empty string stands for leaving
  // the header out.
  for (const std::string& header : std::vector<std::string>{"", "Bearer ", "Bearer nonsense", "Bearer " + std::string(64, 'a'), "Basic abc"}) {
    auto answer = service.send("GET", "/api/auth/me", "", header.empty() ? httplib::Headers{} : httplib::Headers{{"Authorization", header}});
    EXPECT_EQ(answer.status, 401) << header;
    EXPECT_FALSE(error_of(answer).empty());
  }
}

TEST_F(Accounts, CodesAreSingleUseExpireAndOnlyTheLatestCounts) {
  ASSERT_EQ(register_user("ana@example.com").status, 201);
  const std::string first = service.take_code("ana@example.com");
  ASSERT_EQ(register_user("ana@example.com").status, 201) << "an unverified sign-up may start over";
  const std::string latest = service.take_code("ana@example.com");
  // Two codes drawn separately can happen to be equal. Then the first would still be valid and
  // would verify the account, so the check is skipped in that case.
  if (first != latest) {
    EXPECT_EQ(service.post("/api/verify-email", {{"email", "ana@example.com"}, {"code", first}}).status, 400);
  }
  // Moves the expiry of every stored code into the past instead of waiting for it. The latest code
  // is otherwise correct, so the refusal below is due to expiry alone.
  query_database(service.data_dir(), "UPDATE codes SET expires_at = 0");
  auto expired = service.post("/api/verify-email", {{"email", "ana@example.com"}, {"code", latest}});
  EXPECT_EQ(expired.status, 400);
  EXPECT_EQ(error_of(expired), "Código incorrecto o caducado.");

  // The account is still unverified at this point, and it can ask for a reset code all the same.
  ASSERT_EQ(service.post("/api/forgot-password", {{"email", "ana@example.com"}}).status, 200);
  const std::string reset = service.take_code("ana@example.com");
  // "corta" is too short and has no digit. The same code is used again right after, which works
  // only if the password is checked before the code is consumed.
  auto weak = service.post("/api/reset-password", {{"email", "ana@example.com"}, {"code", reset}, {"newPassword", "corta"}});
  EXPECT_EQ(weak.status, 400) << "the server keeps the registration rule";
  auto done = service.post("/api/reset-password", {{"email", "ana@example.com"}, {"code", reset}, {"newPassword", "nueva1234"}});
  EXPECT_EQ(done.status, 200) << "a refused password does not spend the code: " << done.text;
  // No call to verify-email ever succeeded for this account, so this login shows that a completed
  // reset also verifies it.
  EXPECT_FALSE(service.login("ana@example.com", "nueva1234").empty()) << "the mailed code proved the address";

  // The answer is the same 200 as for a known address, so only the absence of mail shows the
  // difference. That check relies on the earlier messages having been taken already.
  auto unknown = service.post("/api/forgot-password", {{"email", "nadie@example.com"}});
  EXPECT_EQ(unknown.status, 200);
  EXPECT_TRUE(service.new_mail().empty()) << "no mail for an unknown address";
}

TEST_F(Accounts, LocksAnAccountAfterRepeatedFailures) {
  service.sign_up("ana@example.com");
  const std::string bystander = service.sign_up("luis@example.com");
  (void)bystander;
  // The five failures still answer 401; the lock shows from the sixth attempt on, whatever
  // password it carries.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(service.post("/api/login", {{"email", "ana@example.com"}, {"password", "mala12345"}}).status, 401);
  }
  auto locked = service.post("/api/login", {{"email", "ana@example.com"}, {"password", "clave1234"}});
  EXPECT_EQ(locked.status, 429) << "even the right password waits";
  EXPECT_NE(error_of(locked).find("Demasiados intentos fallidos"), std::string::npos) << locked.text;
  EXPECT_EQ(service.post("/api/login", {{"email", "luis@example.com"}, {"password", "clave1234"}}).status, 200)
      << "another account is not locked";

  ASSERT_EQ(register_user("eva@example.com").status, 201);
  const std::string code = service.take_code("eva@example.com");
  // Picks a value that is sure to differ from the real code, which could itself be "000000".
  const std::string wrong = code == "000000" ? "111111" : "000000";
  // Code entry has a limit of its own: five wrong codes answer 400, and then even the right one
  // gets 429.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(service.post("/api/verify-email", {{"email", "eva@example.com"}, {"code", wrong}}).status, 400);
  }
  EXPECT_EQ(service.post("/api/verify-email", {{"email", "eva@example.com"}, {"code", code}}).status, 429);
}

TEST_F(Accounts, RegisteringAPendingAddressAgainOnlySendsAFreshCode) {
  ASSERT_EQ(register_user("ana@example.com", "clave1234").status, 201);
  (void)service.take_code("ana@example.com");
  // Same address in another case, but a different password and names. The answer has to match that
  // of a first registration, while none of the new details may replace the stored ones.
  auto again = service.post("/api/register", {{"email", "ANA@example.com"},
                                              {"password", "intrusa99"},
                                              {"firstName", "Eva"},
                                              {"lastName", "Mala"},
                                              {"pseudonym", "eva"}});
  EXPECT_EQ(again.status, 201) << again.text;
  EXPECT_EQ(again.body["message"], "Cuenta creada. Revisa tu correo para verificar.");
  const std::string newest = service.take_code("ana@example.com");
  ASSERT_EQ(service.post("/api/verify-email", {{"email", "ana@example.com"}, {"code", newest}}).status, 200);

  // Verifying with the newest code must activate the account as first registered: the second
  // password fails, the first one logs in, and the names are still the original ones.
  EXPECT_EQ(service.post("/api/login", {{"email", "ana@example.com"}, {"password", "intrusa99"}}).status, 401);
  const auto me = service.get("/api/auth/me", service.login("ana@example.com", "clave1234"));
  EXPECT_EQ(me.body["user"]["role"], "CEO");
  EXPECT_EQ(me.body["user"]["firstName"], "Ana");
  EXPECT_EQ(me.body["user"]["pseudonym"], "ana");
}

TEST_F(Accounts, EmailChangeRefusals) {
  const std::string token = service.sign_up("ana@example.com");
  service.sign_up("luis@example.com");
  EXPECT_EQ(service.post("/api/request-email-change", {{"newEmail", "LUIS@example.com"}}, token).status, 409);
  EXPECT_EQ(service.post("/api/request-email-change", {{"newEmail", "no es correo"}}, token).status, 400);
  EXPECT_EQ(service.post("/api/request-email-change", {{"newEmail", "x@example.com"}}).status, 401);
  ASSERT_EQ(service.post("/api/request-email-change", {{"newEmail", "ana2@example.com"}}, token).status, 200);
  const std::string code = service.take_code("ana@example.com");
  auto other_address = service.post("/api/verify-email-change", {{"newEmail", "ana3@example.com"}, {"code", code}}, token);
  EXPECT_EQ(other_address.status, 400) << "the code confirms only the address it was asked for";
  auto wrong_password = service.post("/api/verify-password-change", {{"newPassword", "nueva1234"}, {"code", code}}, token);
  EXPECT_EQ(wrong_password.status, 400) << "a code serves only its own purpose";
  // Succeeds only because the two refused attempts above left the code unspent.
  EXPECT_EQ(service.post("/api/verify-email-change", {{"newEmail", "ana2@example.com"}, {"code", code}}, token).status, 200);
}

}  // namespace
}  // namespace companion::testing

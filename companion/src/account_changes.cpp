// The signed-in user's account: who am I, and changing the e-mail address or the password
// with a code mailed to the current address.
#include "account_rules.h"
#include "account_support.h"
#include "code_mail_limits.h"
#include "one_time_codes.h"
#include "routes.h"
#include "sessions.h"
#include "user_store.h"

namespace companion {
namespace {

Reply me(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  return json_reply(200, kelt::Json{{"user", user_json(session.user)}});
}

// First of two steps. The code goes to the current address, so the change is confirmed by whoever
// reads that mailbox and not just by someone holding a session. Nothing in the account changes
// until verify_email_change().
Reply request_email_change(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(raw_email, required_text(body, "newEmail", 254));
  const auto new_email = clean_email(raw_email);
  if (!new_email) return error_reply(400, kInvalidEmail);
  if (email_key(*new_email) == session.user.email_key) return error_reply(400, "El nuevo correo es igual al actual.");

  COMPANION_TRY(tx, WriteTransaction::begin(services.db));
  auto& db = tx->connection();
  // Checked before reserve_code_mail(), so an address that is taken does not use up one of the
  // user's mails. It gives an early answer only; the second step checks again.
  COMPANION_TRY(taken, user_store::email_key_taken(db, email_key(*new_email)));
  if (taken) return error_reply(409, kEmailTaken);
  if (auto refused = reserve_code_mail(services, db, session.user.email_key, request)) return *refused;
  COMPANION_TRY(code, issue_code(db, services.code_key, session.user.id, purpose::kChangeEmail, *new_email));
  // Committed before sending, so the code is already valid when the mail arrives. If sending then
  // fails, the answer is a 502 while the code and the mail reservation stay stored.
  COMPANION_CHECK(tx->commit());
  tx.reset();  // the write lock is not held while the mail server answers
  if (auto failed = mail_code(services, code_mail(session.user.email, "Cambio de correo en KELT DUZE",
                                                  "Pediste cambiar el correo de tu cuenta de KELT DUZE a " + *new_email +
                                                      ". Para confirmarlo, usa este código:",
                                                  code))) {
    return *failed;
  }
  return message_reply("Te enviamos un código a tu correo actual.");
}

// Second step: the same new address must come with the code. Consuming the code, updating the
// address and clearing the guess count share one transaction, so they take effect together at
// commit().
Reply verify_email_change(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(raw_email, required_text(body, "newEmail", 254));
  COMPANION_TRY(code, required_text(body, "code", 64));
  const auto new_email = clean_email(raw_email);
  if (!new_email) return error_reply(400, kInvalidEmail);
  // Starts after the checks of the input, so a malformed request costs no attempt, and before the
  // code is looked at, so each try at a code is counted. The count belongs to the current address,
  // the one the session was opened for.
  COMPANION_TRY(guess, Guess::begin(services, session.user.email_key, request));

  COMPANION_TRY(tx, WriteTransaction::begin(services.db));
  auto& db = tx->connection();
  COMPANION_TRY(accepted,
                consume_code(db, services.code_key, session.user.id, purpose::kChangeEmail, code, email_key(*new_email)));
  if (!accepted) return error_reply(400, kWrongCode);
  // Another account may have taken the address since the code was requested. This return comes
  // before commit(), as does the one for a wrong code.
  COMPANION_TRY(taken, user_store::email_key_taken(db, email_key(*new_email)));
  if (taken) return error_reply(409, kEmailTaken);
  COMPANION_CHECK(user_store::update_email(db, session.user.id, *new_email, email_key(*new_email)));
  COMPANION_CHECK(guess.succeeded(db));
  COMPANION_CHECK(tx->commit());
  // The session still carries the old address, so the reply is built from a copy with the two
  // changed fields set by hand. A further field that depends on the address would have to be
  // updated here too.
  User user = session.user;
  user.email = *new_email;
  user.email_key = email_key(*new_email);
  return json_reply(200, kelt::Json{{"message", "Correo actualizado."}, {"user", user_json(user)}});
}

Reply request_password_change(Services& services, const http::Request& request) {
  // The screen sends no body: the new password travels only with the code.
  COMPANION_TRY(session, authenticate(services, request));
  // The mail reservation and the code are written in one transaction: a refused reservation
  // returns before a code is issued.
  COMPANION_TRY(tx, WriteTransaction::begin(services.db));
  if (auto refused = reserve_code_mail(services, tx->connection(), session.user.email_key, request)) return *refused;
  COMPANION_TRY(code, issue_code(tx->connection(), services.code_key, session.user.id, purpose::kChangePassword));
  COMPANION_CHECK(tx->commit());
  tx.reset();  // the write lock is not held while the mail server answers
  if (auto failed = mail_code(services, code_mail(session.user.email, "Cambio de clave en KELT DUZE",
                                                  "Pediste cambiar la clave de tu cuenta de KELT DUZE. Para confirmarlo, "
                                                  "usa este código:",
                                                  code))) {
    return *failed;
  }
  return message_reply("Te enviamos un código a tu correo.");
}

// The checks run from cheap to costly: the password rule, then the guess limit, and only then the
// hash, so a caller over the limit cannot make the server hash.
Reply verify_password_change(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(password, required_raw_text(body, "newPassword", kMaxPasswordBytes));
  COMPANION_TRY(code, required_text(body, "code", 64));
  if (!password_meets_rule(password)) return error_reply(400, kPasswordRule);
  COMPANION_TRY(guess, Guess::begin(services, session.user.email_key, request));
  // Hashed before the transaction begins, so the write lock is not held during the slow work. The
  // price is a hash computed in vain when the code is wrong.
  COMPANION_TRY(hash, services.hasher.hash(password));

  COMPANION_TRY(tx, WriteTransaction::begin(services.db));
  auto& db = tx->connection();
  // The purpose must match the one used in request_password_change(); a code issued for an e-mail
  // change is asked for under a different one.
  COMPANION_TRY(accepted, consume_code(db, services.code_key, session.user.id, purpose::kChangePassword, code));
  if (!accepted) return error_reply(400, kWrongCode);
  COMPANION_CHECK(user_store::update_password(db, session.user.id, hash));
  // Whoever knew the old password is signed out everywhere but here.
  COMPANION_CHECK(user_store::end_sessions(db, session.user.id, session.token_hash));
  COMPANION_CHECK(guess.succeeded(db));
  COMPANION_CHECK(tx->commit());
  return message_reply("Clave actualizada. Se cerraron tus otras sesiones.");
}

}  // namespace

// The handlers keep a reference to `services` and run long after this function has returned, so
// `services` must outlive the server's use of them.
void add_account_change_routes(http::Server& server, Services& services) {
  server.Get("/api/auth/me", endpoint([&](const auto& r) { return me(services, r); }));
  server.Post("/api/request-email-change", endpoint([&](const auto& r) { return request_email_change(services, r); }));
  server.Post("/api/verify-email-change", endpoint([&](const auto& r) { return verify_email_change(services, r); }));
  server.Post("/api/request-password-change",
              endpoint([&](const auto& r) { return request_password_change(services, r); }));
  server.Post("/api/verify-password-change", endpoint([&](const auto& r) { return verify_password_change(services, r); }));
}

}  // namespace companion

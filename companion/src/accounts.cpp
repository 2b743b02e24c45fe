// Sign-up, verification, login and password recovery: the endpoints used before a session exists.
#include "account_rules.h"
#include "account_support.h"
#include "code_mail_limits.h"
#include "one_time_codes.h"
#include "routes.h"
#include "sessions.h"
#include "user_store.h"

namespace companion {
namespace {

constexpr size_t kMaxNameBytes = 100;

// Creates a pending account, or renews the code of one that is still pending, and mails the code.
// The account cannot open a session until verify_email() accepts that code.
Reply register_account(Services& services, const http::Request& request) {
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(raw_email, required_text(body, "email", 254));
  COMPANION_TRY(password, required_raw_text(body, "password", kMaxPasswordBytes));
  COMPANION_TRY(first_name, required_text(body, "firstName", kMaxNameBytes));
  COMPANION_TRY(last_name, required_text(body, "lastName", kMaxNameBytes));
  COMPANION_TRY(pseudonym, required_text(body, "pseudonym", kMaxNameBytes));
  const auto email = clean_email(raw_email);
  if (!email) return error_reply(400, kInvalidEmail);
  if (!password_meets_rule(password)) return error_reply(400, kPasswordRule);

  // Hashed even when the address turns out to be taken or pending, so that the time taken
  // does not tell those cases apart.
  COMPANION_TRY(hash, services.hasher.hash(password));
  const std::string key = email_key(*email);

  // Begins after hashing, so the write lock is not held during the slow work. Lookup, insert and
  // code share the transaction, which keeps another sign-up for the same address from slipping in
  // between.
  COMPANION_TRY(tx, WriteTransaction::begin(services.db));
  auto& db = tx->connection();
  if (auto refused = reserve_code_mail(services, db, key, request)) return *refused;
  COMPANION_TRY(existing, user_store::find_by_email_key(db, key));
  std::int64_t user_id = 0;
  // The address typed now, replaced by the stored one when the account is already pending. Both
  // have the same key but may differ in capitals.
  std::string address = *email;
  std::string intro = "Hola " + first_name + ", este es tu código para verificar tu cuenta de KELT DUZE:";
  if (existing) {
    if (existing->verified) return error_reply(409, kEmailTaken);
    // Nobody has proved this address yet, and whoever registers it again may not be its
    // owner: the sign-up keeps its password and names, and the mailbox gets a fresh code.
    user_id = existing->user.id;
    address = existing->user.email;
    intro = "Hola " + existing->user.first_name +
            ", este es tu nuevo código para verificar tu cuenta de KELT DUZE. La clave sigue siendo la que "
            "elegiste al registrarte; si no la recuerdas, usa «¿Olvidaste tu clave?».";
  } else {
    COMPANION_TRY(inserted, user_store::insert_pending(db, NewUser{.email = *email,
                                                                   .email_key = key,
                                                                   .password_hash = hash,
                                                                   .first_name = first_name,
                                                                   .last_name = last_name,
                                                                   .pseudonym = pseudonym}));
    user_id = inserted;
  }
  COMPANION_TRY(code, issue_code(db, services.code_key, user_id, purpose::kVerifyEmail));
  // Account and code are stored before the mail goes out. If sending fails, the account stays
  // pending, and registering again takes the branch above and issues a new code.
  COMPANION_CHECK(tx->commit());
  tx.reset();  // the write lock is not held while the mail server answers

  if (auto failed = mail_code(services, code_mail(address, "Código de verificación de KELT DUZE", intro, code))) {
    return *failed;
  }
  // The same text and status for a new and a renewed sign-up.
  auto reply = message_reply("Cuenta creada. Revisa tu correo para verificar.");
  reply.status = 201;
  return reply;
}

Reply verify_email(Services& services, const http::Request& request) {
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(email, required_text(body, "email", 254));
  COMPANION_TRY(code, required_text(body, "code", 64));
  // Counted under the key of the typed address, whether or not it has an account, so guesses at
  // unknown addresses run into the same limit.
  COMPANION_TRY(guess, Guess::begin(services, email_key(email), request));

  COMPANION_TRY(tx, WriteTransaction::begin(services.db));
  auto& db = tx->connection();
  COMPANION_TRY(account, user_store::find_by_email_key(db, email_key(email)));
  // Returns before guess.succeeded(), so asking about a verified account uses up an attempt.
  if (account && account->verified) return error_reply(400, "La cuenta ya está verificada.");
  bool accepted = false;
  if (account) {
    COMPANION_TRY(consumed, consume_code(db, services.code_key, account->user.id, purpose::kVerifyEmail, code));
    accepted = consumed;
  }
  // An unknown address and a wrong code get the same answer. Past this line `account` is known to
  // be set, which the lines below rely on.
  if (!accepted) return error_reply(400, kWrongCode);
  COMPANION_CHECK(user_store::mark_verified(db, account->user.id));
  COMPANION_CHECK(guess.succeeded(db));
  COMPANION_CHECK(tx->commit());
  return message_reply("Correo verificado. Ya puedes iniciar sesión.");
}

// Checks the password on a plain connection and opens a write transaction only for a right one, so
// failed logins do not hold the write lock while the hasher works.
Reply login(Services& services, const http::Request& request) {
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(email, required_text(body, "email", 254));
  COMPANION_TRY(password, required_raw_text(body, "password", kMaxPasswordBytes));
  COMPANION_TRY(guess, Guess::begin(services, email_key(email), request));

  COMPANION_TRY(lease, services.db.connection());
  COMPANION_TRY(account, user_store::find_by_email_key(*lease, email_key(email)));
  // For an unknown address the password still goes through the hasher, and the comma operator then
  // yields false. Without that call the quick answer would show that the account does not exist.
  const bool password_ok = account ? services.hasher.verify(account->password_hash, password)
                                   : (services.hasher.verify_nothing(password), false);
  if (!password_ok) return error_reply(401, "Correo o clave incorrectos.");

  COMPANION_TRY(tx, WriteTransaction::begin(services.db));
  // A right password clears the guess count even when the account is not verified yet: the guess
  // was correct, only the session is withheld.
  COMPANION_CHECK(guess.succeeded(tx->connection()));
  std::string token;
  if (account->verified) {
    COMPANION_TRY(opened, user_store::open_session(tx->connection(), account->user.id));
    COMPANION_CHECK(user_store::record_login(tx->connection(), account->user.id));
    token = std::move(opened);
  }
  COMPANION_CHECK(tx->commit());
  // Answered after the commit so that the cleared count is kept. The 403 appears only after a
  // right password, so it does not reveal a pending account to someone who merely knows the
  // address.
  if (!account->verified) {
    return error_reply(403, "Tu cuenta aún no está verificada. Introduce el código que enviamos a tu correo.");
  }
  return json_reply(200, kelt::Json{{"token", token}, {"user", user_json(account->user)}});
}

Reply forgot_password(Services& services, const http::Request& request) {
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(email, required_text(body, "email", 254));
  // The same answer, the same database work and no wait for the mail server whether or not
  // the account exists, so that neither the text nor the time tells.
  const auto answer = message_reply("Si existe una cuenta con ese correo, te enviamos un código para restablecer la clave.");

  COMPANION_TRY(tx, WriteTransaction::begin(services.db));
  auto& db = tx->connection();
  // Counted whether or not the account exists, so a refusal tells nothing either.
  if (auto refused = reserve_code_mail(services, db, email_key(email), request)) return *refused;
  COMPANION_TRY(account, user_store::find_by_email_key(db, email_key(email)));
  // Filled inside the transaction but sent after the commit, so no mail carries a code that was
  // never stored.
  std::optional<MailMessage> mail;
  // A pending account gets a code too; reset_password() then takes the code as proof of the
  // address.
  if (account) {
    COMPANION_TRY(code, issue_code(db, services.code_key, account->user.id, purpose::kResetPassword));
    mail = code_mail(account->user.email, "Restablecer tu clave de KELT DUZE",
                     "Pediste restablecer la clave de tu cuenta de KELT DUZE. Tu código es:", code);
  }
  COMPANION_CHECK(tx->commit());
  // Queued instead of sent with mail_code(): a mail failure does not reach the caller, who gets
  // the same answer in any case.
  if (mail) services.mailer.send_later(std::move(*mail));
  return answer;
}

// Works without a session: the code alone authorises the change. An unknown address and a wrong
// code end in the same kWrongCode answer.
Reply reset_password(Services& services, const http::Request& request) {
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(email, required_text(body, "email", 254));
  COMPANION_TRY(code, required_text(body, "code", 64));
  COMPANION_TRY(password, required_raw_text(body, "newPassword", kMaxPasswordBytes));
  if (!password_meets_rule(password)) return error_reply(400, kPasswordRule);
  COMPANION_TRY(guess, Guess::begin(services, email_key(email), request));
  // Computed before the code is checked and for unknown addresses too, so the hashing time does
  // not depend on whether the account exists. It follows Guess::begin(), which limits how often a
  // caller can cause this work.
  COMPANION_TRY(hash, services.hasher.hash(password));

  COMPANION_TRY(tx, WriteTransaction::begin(services.db));
  auto& db = tx->connection();
  COMPANION_TRY(account, user_store::find_by_email_key(db, email_key(email)));
  bool accepted = false;
  if (account) {
    COMPANION_TRY(consumed, consume_code(db, services.code_key, account->user.id, purpose::kResetPassword, code));
    accepted = consumed;
  }
  if (!accepted) return error_reply(400, kWrongCode);
  // The code reached the mailbox, which proves the address; every old session ends.
  COMPANION_CHECK(user_store::update_password(db, account->user.id, hash, user_store::AddressProof::proved));
  // No session is spared here, unlike in verify_password_change(), because the request does not
  // come from one; the user signs in again with the new password.
  COMPANION_CHECK(user_store::end_sessions(db, account->user.id));
  // Clears the count that login shares, as both use the address key, so someone locked out by
  // wrong passwords can sign in right after the reset.
  COMPANION_CHECK(guess.succeeded(db));
  COMPANION_CHECK(tx->commit());
  return message_reply("Clave actualizada. Ya puedes iniciar sesión.");
}

}  // namespace

// The handlers hold `services` by reference, so it must outlive the server's use of them.
void add_account_routes(http::Server& server, Services& services) {
  server.Post("/api/register", endpoint([&](const auto& r) { return register_account(services, r); }));
  server.Post("/api/verify-email", endpoint([&](const auto& r) { return verify_email(services, r); }));
  server.Post("/api/login", endpoint([&](const auto& r) { return login(services, r); }));
  server.Post("/api/forgot-password", endpoint([&](const auto& r) { return forgot_password(services, r); }));
  server.Post("/api/reset-password", endpoint([&](const auto& r) { return reset_password(services, r); }));
}

}  // namespace companion

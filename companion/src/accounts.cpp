// Sign-up, verification, login and password recovery: the endpoints used before a session exists.
#include "account_rules.h"
#include "account_support.h"
#include "one_time_codes.h"
#include "routes.h"
#include "sessions.h"

namespace companion {
namespace {

constexpr size_t kMaxNameBytes = 100;
constexpr const char* kUserColumns = "id, email, email_key, role, first_name, last_name, pseudonym";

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
  auto hash = services.hasher.hash(password);
  if (!hash) return internal_error(hash.error());
  const std::string key = email_key(*email);

  auto tx = WriteTransaction::begin(services.db);
  if (!tx) return internal_error(tx.error());
  auto& db = (*tx)->connection();
  auto existing = db.query("SELECT id, verified, email, first_name FROM users WHERE email_key = ?", {key});
  if (!existing) return internal_error(existing.error());
  std::int64_t user_id = 0;
  std::string address = *email;
  std::string intro = "Hola " + first_name + ", este es tu código para verificar tu cuenta de KELT DUZE:";
  if (!existing->empty()) {
    if (existing->front().integer(1) != 0) return error_reply(409, kEmailTaken);
    // Nobody has proved this address yet, and whoever registers it again may not be its
    // owner: the sign-up keeps its password and names, and the mailbox gets a fresh code.
    user_id = existing->front().integer(0);
    address = existing->front().text(2);
    intro = "Hola " + existing->front().text(3) +
            ", este es tu nuevo código para verificar tu cuenta de KELT DUZE. La clave sigue siendo la que "
            "elegiste al registrarte; si no la recuerdas, usa «¿Olvidaste tu clave?».";
  } else {
    auto count = db.query("SELECT COUNT(*) FROM users");
    if (!count) return internal_error(count.error());
    const std::string role = count->front().integer(0) == 0 ? "CEO" : "USER";
    auto inserted = db.run(
        "INSERT INTO users (email, email_key, password_hash, first_name, last_name, pseudonym, role, verified, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)",
        {*email, key, *hash, first_name, last_name, pseudonym, role, now_ms()});
    if (!inserted) return internal_error(inserted.error());
    user_id = db.last_insert_rowid();
  }
  auto code = issue_code(db, services.code_key, user_id, purpose::kVerifyEmail);
  if (!code) return internal_error(code.error());
  if (auto committed = (*tx)->commit(); !committed) return internal_error(committed.error());
  tx->reset();

  if (auto failed = mail_code(services, code_mail(address, "Código de verificación de KELT DUZE", intro, *code))) {
    return *failed;
  }
  auto reply = message_reply("Cuenta creada. Revisa tu correo para verificar.");
  reply.status = 201;
  return reply;
}

Reply verify_email(Services& services, const http::Request& request) {
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(email, required_text(body, "email", 254));
  COMPANION_TRY(code, required_text(body, "code", 64));
  COMPANION_TRY(guess, Guess::begin(services, email_key(email), request));

  auto tx = WriteTransaction::begin(services.db);
  if (!tx) return internal_error(tx.error());
  auto& db = (*tx)->connection();
  auto user = db.query("SELECT id, verified FROM users WHERE email_key = ?", {email_key(email)});
  if (!user) return internal_error(user.error());
  if (!user->empty() && user->front().integer(1) != 0) return error_reply(400, "La cuenta ya está verificada.");
  bool accepted = false;
  if (!user->empty()) {
    auto consumed = consume_code(db, services.code_key, user->front().integer(0), purpose::kVerifyEmail, code);
    if (!consumed) return internal_error(consumed.error());
    accepted = *consumed;
  }
  if (!accepted) return error_reply(400, kWrongCode);
  if (auto marked = db.run("UPDATE users SET verified = 1 WHERE id = ?", {user->front().integer(0)}); !marked) {
    return internal_error(marked.error());
  }
  if (auto cleared = guess.succeeded(db); !cleared) return internal_error(cleared.error());
  if (auto committed = (*tx)->commit(); !committed) return internal_error(committed.error());
  return message_reply("Correo verificado. Ya puedes iniciar sesión.");
}

Reply login(Services& services, const http::Request& request) {
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(email, required_text(body, "email", 254));
  COMPANION_TRY(password, required_raw_text(body, "password", kMaxPasswordBytes));
  COMPANION_TRY(guess, Guess::begin(services, email_key(email), request));

  auto lease = services.db.connection();
  if (!lease) return internal_error(lease.error());
  auto rows = (*lease)->query(std::string("SELECT ") + kUserColumns + ", password_hash, verified FROM users WHERE email_key = ?",
                              {email_key(email)});
  if (!rows) return internal_error(rows.error());
  const bool known = !rows->empty();
  const bool password_ok = known ? services.hasher.verify(rows->front().text(7), password)
                                 : (services.hasher.verify_nothing(password), false);
  if (!password_ok) return error_reply(401, "Correo o clave incorrectos.");
  const bool verified = rows->front().integer(8) != 0;
  const User user = user_from_row(rows->front());

  auto tx = WriteTransaction::begin(services.db);
  if (!tx) return internal_error(tx.error());
  if (auto cleared = guess.succeeded((*tx)->connection()); !cleared) return internal_error(cleared.error());
  std::string token;
  if (verified) {
    auto opened = open_session((*tx)->connection(), user.id);
    if (!opened) return internal_error(opened.error());
    token = std::move(*opened);
  }
  if (auto committed = (*tx)->commit(); !committed) return internal_error(committed.error());
  if (!verified) {
    return error_reply(403, "Tu cuenta aún no está verificada. Introduce el código que enviamos a tu correo.");
  }
  return json_reply(200, kelt::Json{{"token", token}, {"user", user_json(user)}});
}

Reply forgot_password(Services& services, const http::Request& request) {
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(email, required_text(body, "email", 254));
  // The same answer, the same database work and no wait for the mail server whether or not
  // the account exists, so that neither the text nor the time tells.
  const auto answer = message_reply("Si existe una cuenta con ese correo, te enviamos un código para restablecer la clave.");

  auto tx = WriteTransaction::begin(services.db);
  if (!tx) return internal_error(tx.error());
  auto& db = (*tx)->connection();
  auto wait = reserve_attempt(db, "reset-mail:" + email_key(email), kResetMails);
  if (!wait) return internal_error(wait.error());
  auto rows = db.query("SELECT id, email FROM users WHERE email_key = ?", {email_key(email)});
  if (!rows) return internal_error(rows.error());
  std::optional<MailMessage> mail;
  if (!rows->empty() && *wait == 0) {
    auto code = issue_code(db, services.code_key, rows->front().integer(0), purpose::kResetPassword);
    if (!code) return internal_error(code.error());
    mail = code_mail(rows->front().text(1), "Restablecer tu clave de KELT DUZE",
                     "Pediste restablecer la clave de tu cuenta de KELT DUZE. Tu código es:", *code);
  }
  if (auto committed = (*tx)->commit(); !committed) return internal_error(committed.error());
  if (mail) services.mailer.send_later(std::move(*mail));
  return answer;
}

Reply reset_password(Services& services, const http::Request& request) {
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(email, required_text(body, "email", 254));
  COMPANION_TRY(code, required_text(body, "code", 64));
  COMPANION_TRY(password, required_raw_text(body, "newPassword", kMaxPasswordBytes));
  if (!password_meets_rule(password)) return error_reply(400, kPasswordRule);
  COMPANION_TRY(guess, Guess::begin(services, email_key(email), request));
  auto hash = services.hasher.hash(password);
  if (!hash) return internal_error(hash.error());

  auto tx = WriteTransaction::begin(services.db);
  if (!tx) return internal_error(tx.error());
  auto& db = (*tx)->connection();
  auto user = db.query("SELECT id FROM users WHERE email_key = ?", {email_key(email)});
  if (!user) return internal_error(user.error());
  bool accepted = false;
  if (!user->empty()) {
    auto consumed = consume_code(db, services.code_key, user->front().integer(0), purpose::kResetPassword, code);
    if (!consumed) return internal_error(consumed.error());
    accepted = *consumed;
  }
  if (!accepted) return error_reply(400, kWrongCode);
  const auto user_id = user->front().integer(0);
  // The code reached the mailbox, which proves the address; every old session ends.
  auto updated = db.run("UPDATE users SET password_hash = ?, verified = 1 WHERE id = ?", {*hash, user_id});
  if (!updated) return internal_error(updated.error());
  auto ended = db.run("DELETE FROM sessions WHERE user_id = ?", {user_id});
  if (!ended) return internal_error(ended.error());
  if (auto cleared = guess.succeeded(db); !cleared) return internal_error(cleared.error());
  if (auto committed = (*tx)->commit(); !committed) return internal_error(committed.error());
  return message_reply("Clave actualizada. Ya puedes iniciar sesión.");
}

}  // namespace

void add_account_routes(http::Server& server, Services& services) {
  server.Post("/api/register", endpoint([&](const auto& r) { return register_account(services, r); }));
  server.Post("/api/verify-email", endpoint([&](const auto& r) { return verify_email(services, r); }));
  server.Post("/api/login", endpoint([&](const auto& r) { return login(services, r); }));
  server.Post("/api/forgot-password", endpoint([&](const auto& r) { return forgot_password(services, r); }));
  server.Post("/api/reset-password", endpoint([&](const auto& r) { return reset_password(services, r); }));
}

}  // namespace companion

/*
 * Counts guesses at passwords and codes and builds and sends the mails that carry codes. A handler
 * calls Guess::begin() before checking a secret and succeeded() inside the transaction that acts
 * on a right one; without that second call the attempt stays counted.
 */
#include "account_support.h"

#include "log.h"

namespace companion {
namespace {

Reply too_many_attempts(long long seconds) {
  Reply reply = error_reply(429, "Demasiados intentos fallidos. Vuelve a intentarlo en " + wait_text(seconds));
  reply.retry_after = seconds;
  return reply;
}

}  // namespace

std::string wait_text(long long seconds) {
  // Rounded up so that nobody is told to return too early: 61 seconds give (61 + 59) / 60 = 2
  // minutes. Below 60 the seconds are shown.
  const auto minutes = (seconds + 59) / 60;
  return seconds < 60 ? std::to_string(seconds) + (seconds == 1 ? " segundo." : " segundos.")
                      : std::to_string(minutes) + (minutes == 1 ? " minuto." : " minutos.");
}

Step<Guess> Guess::begin(Services& services, std::string_view email_key, const http::Request& request) {
  Guess guess(services, "account:" + std::string(email_key), client_of(request.remote_addr));
  // The client's bucket comes first; a client that must wait is refused without touching the
  // account's count or opening a transaction.
  auto waited = as_step(services.client_throttle.take(guess.client_));
  if (!waited) return std::unexpected(std::move(waited.error()));
  if (*waited > 0) return std::unexpected(too_many_attempts(*waited));
  // One transaction of its own: the attempt stays counted whatever the check then finds.
  auto wait = as_step([&]() -> kelt::Expected<long long> {
    KELT_TRY(tx, WriteTransaction::begin(services.db));
    KELT_TRY(seconds, reserve_attempt(tx->connection(), guess.account_, kAccountGuesses));
    // Not checked, so not charged to the client.
    if (seconds > 0) KELT_CHECK(services.client_throttle.give_back(tx->connection(), guess.client_));
    KELT_CHECK(tx->commit());
    return seconds;
  }());
  if (!wait) return std::unexpected(std::move(wait.error()));
  if (*wait > 0) return std::unexpected(too_many_attempts(*wait));
  return guess;
}

kelt::Expected<void> Guess::succeeded(Connection& connection) {
  // Uses the caller's connection, so the counts are reset only if the caller's own change commits.
  KELT_CHECK(services_->client_throttle.give_back(connection, client_));
  return forget_attempts(connection, account_);
}

MailMessage code_mail(const std::string& to, const std::string& subject, const std::string& intro,
                      const std::string& code) {
  return {to, subject,
          intro + "\n\n    " + code +
              "\n\nEl código caduca en 15 minutos y solo sirve una vez.\n"
              "Si no lo pediste, ignora este mensaje: tu cuenta sigue igual.\n\n— KELT DUZE\n"};
}

std::optional<Reply> mail_code(Services& services, const MailMessage& mail) {
  if (auto sent = services.mailer.send(mail); !sent) {
    log_line("mail failure: " + sent.error());
    return error_reply(502, "No se pudo enviar el correo con el código. Inténtalo de nuevo más tarde.");
  }
  return std::nullopt;
}

}  // namespace companion

#include "account_support.h"


#include "log.h"

namespace companion {

AttemptKeys attempt_keys(std::string_view email_key, const httplib::Request& request) {
  return {"account:" + std::string(email_key), "address:" + request.remote_addr};
}

std::optional<Reply> lockout_reply(Services& services, const AttemptKeys& keys) {
  const auto seconds = std::max(services.account_attempts.locked_for(keys.account),
                                services.address_attempts.locked_for(keys.address));
  if (seconds == 0) return std::nullopt;
  const auto minutes = (seconds + 59) / 60;
  return error_reply(429, "Demasiados intentos fallidos. Vuelve a intentarlo en " + std::to_string(minutes) +
                                      (minutes == 1 ? " minuto." : " minutos."));
}

void record_failure(Services& services, const AttemptKeys& keys) {
  services.account_attempts.record_failure(keys.account);
  services.address_attempts.record_failure(keys.address);
  if (services.account_attempts.locked_for(keys.account) > 0) log_line("too many failed attempts, locked: " + keys.account);
  if (services.address_attempts.locked_for(keys.address) > 0) log_line("too many failed attempts, locked: " + keys.address);
}

void record_success(Services& services, const AttemptKeys& keys) { services.account_attempts.forget(keys.account); }

std::optional<Reply> mail_code(Services& services, const std::string& to, const std::string& subject,
                               const std::string& intro, const std::string& code) {
  const std::string body = intro + "\n\n    " + code +
      "\n\nEl código caduca en 15 minutos y solo sirve una vez.\n"
      "Si no lo pediste, ignora este mensaje: tu cuenta sigue igual.\n\n— KELT DUZE\n";
  if (auto sent = services.mailer.send({to, subject, body}); !sent) {
    log_line("mail failure: " + sent.error());
    return error_reply(502, "No se pudo enviar el correo con el código. Inténtalo de nuevo más tarde.");
  }
  return std::nullopt;
}

}  // namespace companion

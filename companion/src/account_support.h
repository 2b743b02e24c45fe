#pragma once
#include <optional>
#include <string>

#include "http_support.h"
#include "mailer.h"
#include "services.h"

namespace companion {

// Failed logins and codes: the account key is "account:" + e-mail key, the address key the
// client's address.
struct AttemptKeys {
  std::string account;
  std::string address;
};
AttemptKeys attempt_keys(std::string_view email_key, const httplib::Request& request);
// The 429 answer when either key is locked out.
std::optional<Reply> lockout_reply(Services& services, const AttemptKeys& keys);
void record_failure(Services& services, const AttemptKeys& keys);
void record_success(Services& services, const AttemptKeys& keys);

inline const char* const kWrongCode = "Código incorrecto o caducado.";
inline const char* const kPasswordRule = "La clave debe tener al menos 8 caracteres, letras y números.";
inline const char* const kEmailTaken = "Ya existe una cuenta con ese correo.";
inline const char* const kInvalidEmail = "El correo electrónico no es válido.";

// Mails a one-time code; the failure answer is a 502 with a readable text.
std::optional<Reply> mail_code(Services& services, const std::string& to, const std::string& subject,
                               const std::string& intro, const std::string& code);

}  // namespace companion

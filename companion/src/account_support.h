#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "attempt_limiter.h"
#include "http_support.h"
#include "mailer.h"
#include "services.h"

namespace companion {

// Guesses at one account's password or codes: 5 per 15 minutes, however they arrive.
inline constexpr AttemptWindow kAccountGuesses{5, std::chrono::minutes(15)};
// Guesses from one network client: a burst of 20, then one every 3 seconds.
inline constexpr int kClientGuessBurst = 20;
inline constexpr std::chrono::milliseconds kClientGuessRefill{3000};

// One guess at an account's password or one-time code. begin() takes one attempt from the
// client's bucket and reserves one of the account's attempts before any costly work, and
// answers 429 with the wait when either is used up. A wrong guess keeps both counts.
class Guess {
 public:
  static Step<Guess> begin(Services& services, std::string_view email_key, const http::Request& request);
  // The guess was right: the account's count starts over, within the transaction that acts
  // on it, and the client gets its attempt back.
  kelt::Expected<void> succeeded(Connection& connection);

 private:
  Guess(Services& services, std::string account, std::string client)
      : services_(&services), account_(std::move(account)), client_(std::move(client)) {}
  Services* services_;
  std::string account_;
  std::string client_;
};

inline const char* const kWrongCode = "Código incorrecto o caducado.";
inline const char* const kPasswordRule = "La clave debe tener al menos 8 caracteres, letras y números.";
inline const char* const kEmailTaken = "Ya existe una cuenta con ese correo.";
inline const char* const kInvalidEmail = "El correo electrónico no es válido.";

// "5 minutos.", "1 segundo.": the wait of a 429 answer, as its text ends.
std::string wait_text(long long seconds);

// A mail carrying a one-time code.
MailMessage code_mail(const std::string& to, const std::string& subject, const std::string& intro,
                      const std::string& code);
// Mails a one-time code now; the failure answer is a 502 with a readable text.
std::optional<Reply> mail_code(Services& services, const MailMessage& mail);

}  // namespace companion

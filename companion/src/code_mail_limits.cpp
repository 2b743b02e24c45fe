/*
 * Applies two limits to code mails, one per address and one per network client, over the same
 * window. Both attempts are reserved on the caller's connection, and the longer wait decides the
 * answer.
 */
#include "code_mail_limits.h"

#include <algorithm>

#include "account_support.h"
#include "attempt_limiter.h"

namespace companion {

std::optional<Reply> reserve_code_mail(Services& services, Connection& connection, std::string_view address_key,
                                       const http::Request& request) {
  // Stands in when services carries no access settings.
  const AccessSettings defaults;
  const AccessSettings& limits = services.access ? *services.access : defaults;
  const std::chrono::seconds window(limits.code_mail_window_seconds);
  auto address_wait = reserve_attempt(connection, "mail-address:" + std::string(address_key),
                                      AttemptWindow{limits.code_mails_per_address, window});
  if (!address_wait) return internal_error(address_wait.error());
  auto client_wait = reserve_attempt(connection, "mail-client:" + client_of(request.remote_addr),
                                     AttemptWindow{limits.code_mails_per_client, window});
  if (!client_wait) return internal_error(client_wait.error());
  // Both limits must allow the mail: waits of 0 and 40 give 40, and zero means neither objects.
  const long long wait = std::max(*address_wait, *client_wait);
  if (wait == 0) return std::nullopt;
  Reply reply = error_reply(429, "Se enviaron demasiados correos con códigos. Vuelve a intentarlo en " + wait_text(wait));
  reply.retry_after = wait;
  return reply;
}

}  // namespace companion

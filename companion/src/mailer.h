#pragma once
#include <filesystem>
#include <mutex>
#include <string>

#include "common/result.h"
#include "options.h"

namespace companion {

struct MailMessage {
  std::string to;  // an address that passed clean_email()
  std::string subject;
  std::string body;
};

// Sends by SMTP when a server is configured; otherwise leaves each message as one file in
// the outbox folder so that a single user on this machine can read their code.
class Mailer {
 public:
  Mailer(MailSettings settings, std::filesystem::path outbox);
  kelt::Expected<void> send(const MailMessage& message);

 private:
  std::string render(const MailMessage& message) const;
  kelt::Expected<void> write_to_outbox(const MailMessage& message);
  kelt::Expected<void> send_by_smtp(const MailMessage& message);

  MailSettings settings_;
  std::filesystem::path outbox_;
};

}  // namespace companion

#pragma once
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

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
  // Sends what is still queued, then stops.
  ~Mailer();
  kelt::Expected<void> send(const MailMessage& message);
  // Hands the message to a background sender: the caller neither waits for the mail server
  // nor learns the outcome (failures go to the log), so its answer cannot depend on either.
  void send_later(MailMessage message);

 private:
  std::string render(const MailMessage& message) const;
  kelt::Expected<void> write_to_outbox(const MailMessage& message);
  kelt::Expected<void> send_by_smtp(const MailMessage& message);

  void send_queued();

  MailSettings settings_;
  std::filesystem::path outbox_;
  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<MailMessage> queue_;
  bool stopping_ = false;
  std::thread sender_;  // last: starts once everything above is ready
};

}  // namespace companion

/*
 * Renders messages as mail text and delivers them, by SMTP through libcurl or as files in the
 * outbox folder when no SMTP URL is set. send works in the caller's thread and returns the
 * outcome; send_later puts the message in a bounded queue, from which one background thread in
 * send_queued takes it and calls the same send. queue_mutex_ guards the queue and the stopping
 * flag; settings and outbox path do not change after construction and are read without it.
 */
#include "mailer.h"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "common/atomic_write.h"
#include "log.h"
#include "secrets.h"
#include "utc_time.h"

namespace companion {
namespace {

// Printable ASCII stays as it is. Anything else, line breaks included, becomes a Base64 word, so a
// subject cannot begin a new header: "ñ" gives "=?UTF-8?B?w7E=?=".
std::string encoded_header_word(const std::string& text) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
  if (ascii) return text;
  std::string base64(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(base64.data(), base64.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length includes the closing NUL, which has to go before the suffix is added.
  base64.resize(std::strlen(base64.c_str()));
  return "=?UTF-8?B?" + base64 + "?=";
}

// "Name <box@host>" → "<box@host>"; a bare address gets the brackets.
std::string envelope_address(const std::string& from) {
  // Searches from the end, because a display name may hold a '<' of its own.
  const auto open = from.rfind('<');
  const auto close = from.rfind('>');
  if (open != std::string::npos && close != std::string::npos && close > open) return from.substr(open, close - open + 1);
  return "<" + from + ">";
}

// How far libcurl has read into the rendered mail. The text is not owned and must live until the
// transfer ends.
struct Upload {
  const std::string* data;
  size_t offset = 0;
};

size_t read_upload(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  // At the end of the mail n is 0, which tells libcurl that the upload is complete.
  const size_t n = std::min(size * count, upload->data->size() - upload->offset);
  std::memcpy(buffer, upload->data->data() + upload->offset, n);
  upload->offset += n;
  return n;
}

}  // namespace

constexpr size_t kMaxQueuedMails = 1000;

Mailer::Mailer(MailSettings settings, std::filesystem::path outbox)
    : settings_(std::move(settings)), outbox_(std::move(outbox)), sender_([this] { send_queued(); }) {}

Mailer::~Mailer() {
  {
    std::lock_guard lock(queue_mutex_);
    // Set under the mutex, so the sender cannot miss it between testing its condition and going to
    // sleep.
    stopping_ = true;
  }
  queue_changed_.notify_one();
  // Waits until the queue is empty, which by SMTP can take up to 30 seconds for each mail left.
  sender_.join();
}

void Mailer::send_later(MailMessage message) {
  {
    std::lock_guard lock(queue_mutex_);
    // A full queue drops the new mail and does not make the caller wait; only the log tells.
    if (queue_.size() >= kMaxQueuedMails) {
      log_line("mail queue full, mail for " + message.to + " dropped");
      return;
    }
    queue_.push_back(std::move(message));
  }
  queue_changed_.notify_one();
}

void Mailer::send_queued() {
  std::unique_lock lock(queue_mutex_);
  while (true) {
    queue_changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // An empty queue here means that stopping_ is set. While mail is left the loop goes on, so a
    // shutdown still works through the rest.
    if (queue_.empty()) return;
    MailMessage message = std::move(queue_.front());
    queue_.pop_front();
    // Delivery may take seconds; with the lock released, send_later stays quick meanwhile.
    lock.unlock();
    if (auto sent = send(message); !sent) log_line("mail failure: " + sent.error());
    lock.lock();
  }
}

// The recipient and the sender setting go into the headers unencoded, so they must hold no line
// breaks.
std::string Mailer::render(const MailMessage& message) const {
  std::string body;
  // Mail lines end in CRLF. Bodies must come with a bare \n, as an existing \r\n would become
  // \r\r\n.
  for (char c : message.body) {
    if (c == '\n') body += "\r\n";
    else body += c;
  }
  return "Date: " + utc_text(now_ms(), "%a, %d %b %Y %H:%M:%S +0000") + "\r\nFrom: " + settings_.from +
         "\r\nTo: <" + message.to + ">\r\nSubject: " + encoded_header_word(message.subject) +
         "\r\nMessage-ID: <" + random_hex(12) + "@kelt-companion>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + body + "\r\n";
}

kelt::Expected<void> Mailer::send(const MailMessage& message) {
  return settings_.smtp_url.empty() ? write_to_outbox(message) : send_by_smtp(message);
}

kelt::Expected<void> Mailer::write_to_outbox(const MailMessage& message) {
  // The time makes the files sort by date, and the random part separates mails of the same second.
  const std::string name = utc_text(now_ms(), "%Y%m%dT%H%M%SZ-") + random_hex(4);
  const auto final_path = outbox_ / (name + ".eml");
  if (auto written = kelt::write_file_atomically(final_path.string(), render(message), kelt::kPrivateFile); !written) {
    return kelt::fail("cannot write mail to the outbox: " + written.error());
  }
  log_line("mail for " + message.to + " written to " + final_path.string());
  return {};
}

kelt::Expected<void> Mailer::send_by_smtp(const MailMessage& message) {
  CURL* curl = curl_easy_init();
  if (!curl) return kelt::fail("cannot start the mail client");
  const std::string payload = render(message);
  Upload upload{&payload};
  const std::string from = envelope_address(settings_.from);
  const std::string to = "<" + message.to + ">";
  curl_slist* recipients = curl_slist_append(nullptr, to.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, settings_.smtp_url.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  // libcurl keeps this pointer and does not copy the list, so the list is freed only after the
  // transfer.
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_upload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // Stops libcurl from using signals for timeouts, which does not suit a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  // Bounds how long one silent server can hold up the queue, and the destructor that waits for it.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  if (!settings_.smtp_user.empty()) {
    // Credentials never travel in the clear: demand TLS (STARTTLS on smtp://) when we log in.
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.smtp_user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.smtp_password.c_str());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  } else {
    // Without a login, TLS is used if the server offers it and plain text otherwise, so a relay
    // without TLS still works.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  }
  const CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    log_line("mail for " + message.to + " could not be sent: " + curl_easy_strerror(rc));
    return kelt::fail("mail server refused or unreachable");
  }
  log_line("mail for " + message.to + " sent by SMTP");
  return {};
}

}  // namespace companion

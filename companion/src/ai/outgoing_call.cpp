/*
 * Runs one blocking libcurl request and hands the answer to the caller's callbacks while it
 * arrives. perform_call points libcurl's header, write and progress callbacks at one Transfer on
 * its stack, and they run inside curl_easy_perform. They note in that Transfer why they ended a
 * call, since libcurl's own code does not say, and perform_call turns both into a CallOutcome. An
 * HTTP error status still counts as a completed call, so callers must look at status as well as
 * failure.
 */
#include "ai/outgoing_call.h"

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>

namespace companion {
namespace {

// One cache of connections, TLS sessions and name look-ups for every call, so a request to a
// provider reuses a warm connection instead of paying for a new TCP and TLS handshake.
class SharedCaches {
 public:
  SharedCaches() : share_(curl_share_init()) {
    if (!share_) return;
    // The lock callbacks and their user pointer are set before any data is shared, because calls
    // on different threads meet in this one handle.
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  }
  CURLSH* handle() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<SharedCaches*>(user)->mutexes_[index(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<SharedCaches*>(user)->mutexes_[index(data)].unlock(); }
  // Each kind of shared data gets its own mutex, so a name look-up does not wait for a TLS
  // session; the remainder keeps the index inside the array.
  static size_t index(curl_lock_data data) { return static_cast<size_t>(data) % 8; }

  CURLSH* share_;
  std::array<std::mutex, 8> mutexes_;
};

// The static is built once even when two first calls race. A null handle means libcurl could not
// create the share, and calls then run without it.
CURLSH* shared_caches() {
  // Never destroyed: detached calls may still be finishing while the program exits.
  static SharedCaches* caches = new SharedCaches();
  return caches->handle();
}

// Borrows the call and the events by reference, so it must not outlive perform_call's arguments.
struct Transfer {
  const OutgoingCall& call;
  const CallEvents& events;
  CURL* curl = nullptr;
  bool head_sent = false;
  bool stopped = false;
  bool too_large = false;
  size_t received = 0;

  // Reached from the blank header line, from each body piece and from the end of the call;
  // head_sent lets on_head run only once, and before any body.
  void announce_head() {
    if (head_sent) return;
    head_sent = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (events.on_head) events.on_head(static_cast<int>(status), type ? type : "");
  }
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  transfer.announce_head();
  transfer.received += bytes;
  // The piece that crosses the limit is not passed on. With the default of 33,554,432 bytes an
  // answer of exactly that size still passes.
  if (transfer.received > transfer.call.limits.max_bytes) {
    transfer.too_large = true;
    return 0;
  }
  // Without an on_body the piece is dropped but still counted. Returning fewer bytes than were
  // given makes libcurl abort the transfer.
  if (transfer.events.on_body && !transfer.events.on_body(std::string_view(data, bytes))) {
    transfer.stopped = true;
    return 0;
  }
  return bytes;
}

// A head with its final status has arrived when curl reports the blank line that ends it;
// interim 1xx heads are skipped.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (bytes <= 2 && (bytes == 0 || data[0] == '\r' || data[0] == '\n')) {
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) transfer.announce_head();
  }
  return bytes;
}

// Lets a call be cancelled while no data flows, when on_write is not reached; a non-zero return
// aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.events.keep_going && !transfer.events.keep_going()) {
    transfer.stopped = true;
    return 1;
  }
  return 0;
}

}  // namespace

CallOutcome perform_call(const OutgoingCall& call, const CallEvents& events) {
  CallOutcome outcome;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    outcome.failure = "no se pudo preparar la conexión";
    return outcome;
  }
  Transfer transfer{call, events, curl.get()};
  curl_slist* headers = nullptr;
  for (const auto& header : call.headers) headers = curl_slist_append(headers, header.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);
  char error_text[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, call.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A key sent to one host must not follow a redirect to another.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  if (call.method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy this body, so call.body must stay unchanged until the transfer ends.
    // The explicit size lets it hold zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, call.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
  }
  // All three limits are in whole seconds. Zero turns off the total or idle limit, and makes the
  // connect limit fall back to libcurl's default.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(call.limits.connect.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(call.limits.total.count()));
  // Less than one byte per second for the whole idle time counts as silence and ends the call as a
  // timeout.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(call.limits.idle.count()));
  curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
  if (CURLSH* share = shared_caches()) curl_easy_setopt(c, CURLOPT_SHARE, share);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  // Progress reports are off by default, and keep_going would then never be asked.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status > 0 && code == CURLE_OK) transfer.announce_head();
  outcome.status = transfer.head_sent ? static_cast<int>(status) : 0;
  outcome.stopped = transfer.stopped;
  if (code == CURLE_OK) return outcome;
  // The Transfer's flags are tested before the code, because a callback's refusal reaches here as
  // a general write or abort error.
  if (transfer.stopped) {
    outcome.failure = "cancelada";
  } else if (transfer.too_large) {
    // Shifting by 20 turns bytes into whole MiB: 33,554,432 becomes 32.
    outcome.failure = "la respuesta supera " + std::to_string(call.limits.max_bytes >> 20) + " MiB";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    outcome.timed_out = true;
    outcome.failure = transfer.received > 0 || transfer.head_sent ? "el proveedor dejó de responder a tiempo"
                                                                  : "no respondió a tiempo";
  } else {
    // The buffer holds the more specific text, but libcurl may leave it empty.
    outcome.failure = error_text[0] ? error_text : curl_easy_strerror(code);
  }
  return outcome;
}

}  // namespace companion

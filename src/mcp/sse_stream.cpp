/*
 * Runs long GET requests, each on its own thread, and passes their events to a sink. open() stores
 * a Stream and starts its thread; close() only raises the stop flag, which curl's progress
 * callback looks at. A thread marks itself done when it ends and is joined by a later open() or by
 * the destructor. The mutex guards the map and the id counter, while the two flags are atomic
 * because threads share them without it.
 */
#include "mcp/sse_stream.h"

#include <curl/curl.h>

#include "common/utf8.h"
#include "mcp/event_stream_reader.h"

namespace kelt {
namespace {

// State of one transfer, living on the stack of read_stream. The stop flag and the sink are
// borrowed; the curl handle is here so that on_body can ask for the status.
struct Reading {
  std::atomic<bool>* stop;
  McpSseStreams::Sink* sink;
  EventStreamReader events;
  long status = 0;
  std::string error_body;
  bool too_large = false;
  CURL* curl = nullptr;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& r = *static_cast<Reading*>(user);
  const std::string_view bytes(data, size * count);
  // By the first body bytes the status line has been read. A response without a body never gets
  // here, so read_stream asks again at the end.
  if (r.status == 0) curl_easy_getinfo(r.curl, CURLINFO_RESPONSE_CODE, &r.status);
  if (r.status >= 400) {
    // Keeps just the start of an error page: with 280 bytes held and 100 arriving, 20 are added.
    // The full size is still returned so that curl reads on.
    if (r.error_body.size() < 300) r.error_body.append(bytes.substr(0, 300 - r.error_body.size()));
    return bytes.size();
  }
  const bool ok = r.events.feed(bytes, [&](const StreamEvent& e) {
    (*r.sink)(Json{{"event", "Event"}, {"payload", {{"name", to_utf8_lossy(e.name)}, {"data", to_utf8_lossy(e.data)}}}});
  });
  if (!ok) {
    r.too_large = true;
    return 0;
  }
  return bytes.size();
}

// A nonzero result makes curl abort. curl calls this about once a second even when no data flows,
// so a quiet stream also notices the stop flag.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Reading*>(user)->stop->load() ? 1 : 0;
}

void read_stream(const std::string& url, const std::string& token, std::atomic<bool>& stop, McpSseStreams::Sink sink,
                 size_t max_event_bytes) {
  Reading r{.stop = &stop, .sink = &sink, .events = EventStreamReader(max_event_bytes), .status = 0, .error_body = {}, .too_large = false, .curl = nullptr};
  CURL* c = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Accept: text/event-stream");
  if (!token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
  r.curl = c;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
  // Progress calls are off by default; without this line on_progress would not run and close()
  // would have no effect.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &r);
  // Only connecting is limited. There is no overall timeout, since the stream is meant to stay
  // open for as long as the server keeps it.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 10'000L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  const CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);

  // A requested stop makes curl fail on purpose, so no error is reported for it.
  if (!stop) {
    std::string error;
    // The order matters: an oversized event also leaves curl with a write error, so the size is
    // tested before the general code.
    if (r.status >= 400)
      error = "El servidor MCP respondió HTTP " + std::to_string(r.status) + (r.error_body.empty() ? "" : ": " + to_utf8_lossy(r.error_body));
    else if (r.too_large)
      error = "Evento del servidor MCP demasiado grande (más de " + std::to_string(max_event_bytes) + " bytes)";
    else if (code != CURLE_OK)
      error = "No se pudo conectar con el servidor MCP: " + std::string(curl_easy_strerror(code));
    if (!error.empty()) sink(Json{{"event", "Error"}, {"payload", error}});
  }
  // Sent however the reading ended, after any error, so the receiver can treat it as the last
  // message.
  sink(Json{{"event", "Terminated"}, {"payload", {{"code", nullptr}, {"signal", nullptr}}}});
}

}  // namespace

Expected<int> McpSseStreams::open(const std::string& url, const std::string& token, Sink sink, size_t max_event_bytes) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) return fail("Dirección MCP no válida: " + url);
  if (token.find_first_of("\r\n") != std::string::npos) return fail("Mensaje MCP no válido: cabecera con salto de línea");
  curl_global_init(CURL_GLOBAL_DEFAULT);  // reference-counted; safe to repeat
  // Called before the lock is taken, because it locks the same mutex and a std::mutex cannot be
  // locked twice by one thread.
  reap_finished();
  auto stream = std::make_shared<Stream>();
  std::lock_guard lock(mutex_);
  const int id = next_id_++;
  streams_[id] = stream;
  // Started under the lock, so no other call finds the stream in the map before its thread is in
  // place. The lambda shares ownership, which keeps the flags alive, and copies the strings that
  // open() only borrowed.
  stream->reader = std::thread([stream, url, token, sink = std::move(sink), max_event_bytes] {
    read_stream(url, token, stream->stop, sink, max_event_bytes);
    stream->done = true;
  });
  return id;
}

Expected<void> McpSseStreams::close(int id) {
  std::lock_guard lock(mutex_);
  auto it = streams_.find(id);
  if (it == streams_.end()) return fail("no open MCP event stream " + std::to_string(id));
  // The entry stays in the map until it is reaped, so closing the same id again before then
  // succeeds as well.
  it->second->stop = true;
  return {};
}

// Finished streams are taken out under the lock but joined outside it. Their threads have nothing
// left to do after setting done, so the joins are short.
void McpSseStreams::reap_finished() {
  std::vector<std::shared_ptr<Stream>> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = streams_.begin(); it != streams_.end();) {
      if (it->second->done) {
        finished.push_back(it->second);
        it = streams_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& s : finished)
    if (s->reader.joinable()) s->reader.join();
}

McpSseStreams::~McpSseStreams() {
  std::map<int, std::shared_ptr<Stream>> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(streams_);
  }
  // All flags are raised before the first join, so the threads wind down together and not one
  // after another. Joining also ensures that no sink is called once the object is gone.
  for (auto& [id, s] : all) s->stop = true;
  for (auto& [id, s] : all)
    if (s->reader.joinable()) s->reader.join();
}

}  // namespace kelt

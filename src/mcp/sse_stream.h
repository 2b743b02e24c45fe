#pragma once
// The older MCP transport over HTTP: one long GET whose server-sent events carry the server's
// messages (the first, "endpoint", names where to POST ours). Each open stream reads on a thread
// of its own and hands every event on; closing it, or dropping this object, stops the reading.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/result.h"

namespace kelt {

class McpSseStreams {
 public:
  // {"event":"Event","payload":{"name","data"}}, then maybe {"event":"Error","payload":text}, and
  // last {"event":"Terminated","payload":{"code":null,"signal":null}}. Called on the stream's thread.
  using Sink = std::function<void(Json message)>;

  McpSseStreams() = default;
  McpSseStreams(const McpSseStreams&) = delete;
  McpSseStreams& operator=(const McpSseStreams&) = delete;
  ~McpSseStreams();

  // `token` empty: no Authorization header. Events past `max_event_bytes` end the stream.
  Expected<int> open(const std::string& url, const std::string& token, Sink sink, size_t max_event_bytes = 4 * 1024 * 1024);
  Expected<void> close(int id);

 private:
  struct Stream {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread reader;
  };
  void reap_finished();
  std::mutex mutex_;
  std::map<int, std::shared_ptr<Stream>> streams_;
  int next_id_ = 1;
};

}  // namespace kelt

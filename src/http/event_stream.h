#pragma once
// The writing end of an answer that stays open (server-sent events). Any thread may write;
// the server's I/O thread sends what was written and notices when the peer goes away.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace kelt::http {

class EventStream {
 public:
  explicit EventStream(size_t max_pending = kMaxPending) : max_pending_(max_pending) {}
  // Queues `chunk` for the peer; false once the peer has gone, the answer was closed or the
  // peer stopped reading long enough for `max_pending` bytes to pile up.
  bool write(std::string_view chunk);
  bool open() const;
  // Ends the answer once what was written has been sent.
  void close();

  // For the server.
  void attach(std::function<void()> wake);
  std::string take_pending(bool& closing);
  void mark_gone();

  static constexpr size_t kMaxPending = 8u << 20;

 private:
  const size_t max_pending_;
  mutable std::mutex mutex_;
  std::string pending_;
  bool gone_ = false;
  bool closing_ = false;
  std::function<void()> wake_;
};

}  // namespace kelt::http

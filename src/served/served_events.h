#pragma once
// Child-process events on their way to each served page's event stream.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/json.h"
#include "http/event_stream.h"

namespace kelt {

class ServedEvents {
 public:
  // Thread-safe. Goes straight to the page's stream when it has one; otherwise waits for it
  // (a bounded backlog per page).
  void publish(const std::string& client, long long channel, const Json& message);
  // From now on the page's events go to `stream`, starting with those that waited. A page has
  // one stream: a new one ends the old.
  void attach(const std::string& client, std::shared_ptr<http::EventStream> stream);
  void close();

 private:
  static constexpr size_t kBacklog = 20000;
  struct Page {
    std::deque<std::string> backlog;
    std::shared_ptr<http::EventStream> stream;
  };
  std::mutex mutex_;
  std::map<std::string, Page> pages_;
  bool closed_ = false;
};

}  // namespace kelt

#pragma once
// Requests per UTC day and endpoint, for the administrator's analytics. Counting happens in
// memory as answers leave; a thread of its own adds the counts to the database every little
// while and once more when counting stops, so no request waits for the disk.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "common/result.h"
#include "database.h"

namespace companion {

struct EndpointCounts {
  std::int64_t requests = 0;
  std::int64_t client_errors = 0;  // 4xx
  std::int64_t server_errors = 0;  // 5xx
  void add(const EndpointCounts& more);
};

// (day "YYYY-MM-DD", endpoint name) → counts.
using CountTable = std::map<std::pair<std::string, std::string>, EndpointCounts>;

// "PUT /api/users/{id}/role" for the route "/api/users/([^/]+)/role"; every request no route
// took is "other", whatever its method and path, so strangers cannot add names.
std::string endpoint_name(std::string_view method, std::string_view route_pattern);

class RequestCounts {
 public:
  RequestCounts(Database& db, std::chrono::milliseconds flush_every);
  ~RequestCounts();
  RequestCounts(const RequestCounts&) = delete;
  RequestCounts& operator=(const RequestCounts&) = delete;

  // What the server's request observer calls; any thread.
  void record(std::string_view method, std::string_view route_pattern, int status);
  // Every count from `first_day` ("YYYY-MM-DD") on, stored or not yet.
  kelt::Expected<CountTable> since(const std::string& first_day);
  // Writes what is left and ends the flushing thread; nothing may be recorded after it.
  void stop();

 private:
  // Epoch day and endpoint name: the day becomes text only when it is written.
  using PendingKey = std::pair<std::int64_t, std::string>;

  void flush_periodically(std::chrono::milliseconds every);
  void flush();
  kelt::Expected<void> write(const std::map<PendingKey, EndpointCounts>& batch);

  Database& db_;
  std::mutex pending_mutex_;
  std::map<PendingKey, EndpointCounts> pending_;
  // Held through a whole flush and a whole read, so a read never sees a batch that has left
  // memory but is not in the database yet.
  std::mutex flush_mutex_;
  std::mutex stop_mutex_;
  std::condition_variable stop_requested_;
  bool stopping_ = false;
  std::thread flusher_;
};

}  // namespace companion

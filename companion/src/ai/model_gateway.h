#pragma once
// What every model endpoint shares: the per-account brakes on paid models, the time and size
// limits of a provider call, the proxied providers' addresses, and the threads that carry
// streamed answers after their handler has returned.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "ai/outgoing_call.h"
#include "attempt_limiter.h"
#include "options.h"

namespace companion {

class ModelGateway;

// One model request in flight for an account; the account's count drops when it ends.
class ModelTicket {
 public:
  ModelTicket(ModelGateway& gateway, std::int64_t user_id) : gateway_(gateway), user_id_(user_id) {}
  ~ModelTicket();
  ModelTicket(const ModelTicket&) = delete;
  ModelTicket& operator=(const ModelTicket&) = delete;
  std::int64_t user_id() const { return user_id_; }

 private:
  ModelGateway& gateway_;
  std::int64_t user_id_;
};

// A request handler busy waiting on a provider; the slot comes back when it ends.
class WorkerSlot {
 public:
  explicit WorkerSlot(ModelGateway& gateway) : gateway_(&gateway) {}
  WorkerSlot(WorkerSlot&& other) noexcept : gateway_(std::exchange(other.gateway_, nullptr)) {}
  WorkerSlot& operator=(WorkerSlot&&) = delete;
  ~WorkerSlot();

 private:
  ModelGateway* gateway_;
};

class ModelGateway {
 public:
  static constexpr int kMaxInFlightPerUser = 4;
  static constexpr int kMaxBackgroundCalls = 64;
  // The proxied providers: name -> public chat-completions address.
  static const std::map<std::string, std::string, std::less<>>& public_proxy_urls();

  // `handler_threads`: the server's request handlers; at most half of them may wait on
  // providers at once, so slow models never leave the rest of the service without one.
  // The per-account budget is counted in `db`, so instances sharing it share the budget.
  ModelGateway(Database& db, const ModelSettings& settings, int handler_threads = 16);

  // A ticket for one more model request of this account, or the seconds to wait (and why).
  struct Refusal {
    long long retry_after_seconds;
    std::string message;
  };
  std::variant<std::shared_ptr<ModelTicket>, Refusal> admit(std::int64_t user_id);

  // A handler slot for waiting on a provider, or nothing when half the handlers already are.
  std::optional<WorkerSlot> hold_worker();

  CallLimits limits() const;
  // The chat-completions address of a proxied provider; "" for a name that is not one.
  std::string proxy_url(std::string_view provider) const;

  // Runs `work` on a thread of its own that stop() waits for; false when the service is
  // stopping or too many are running already.
  bool run_in_background(std::function<void()> work);
  // True from the moment the service starts stopping: calls in flight give up.
  bool stopping() const;
  // Stops every background call and waits (a few seconds at most) for their threads.
  void stop();

 private:
  friend class ModelTicket;
  friend class WorkerSlot;
  void release(std::int64_t user_id);
  void release_worker();

  ModelSettings settings_;
  ClientThrottle rate_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::map<std::int64_t, int> in_flight_;
  int background_ = 0;
  int waiting_workers_ = 0;
  int max_waiting_workers_;
  bool stopping_ = false;
};

}  // namespace companion

/*
 * Keeps count of model work and refuses what exceeds the limits: requests per account, handlers
 * waiting on a provider, and background threads. Tickets and worker slots give their place back
 * from their destructors, so the gateway must outlive them. mutex_ guards the counters and
 * stopping_, which stop() sets before it waits for the background threads.
 */
#include "ai/model_gateway.h"

#include <algorithm>
#include <thread>

#include "log.h"

namespace companion {

ModelTicket::~ModelTicket() { gateway_.release(user_id_); }

WorkerSlot::~WorkerSlot() {
  // A moved-from slot has a null gateway_, so the place is given back once.
  if (gateway_) gateway_->release_worker();
}

const std::map<std::string, std::string, std::less<>>& ModelGateway::public_proxy_urls() {
  static const std::map<std::string, std::string, std::less<>> urls = {
      {"anthropic", "https://api.anthropic.com/v1/chat/completions"},
      {"gemini", "https://generativelanguage.googleapis.com/v1beta/openai/chat/completions"},
      {"groq", "https://api.groq.com/openai/v1/chat/completions"},
      {"openai", "https://api.openai.com/v1/chat/completions"},
      {"openrouter", "https://openrouter.ai/api/v1/chat/completions"},
  };
  return urls;
}

// requests_per_minute must not be zero, as it is a divisor: 20 gives an interval of 3000 ms. 16
// handler threads allow 8 waiting workers, and a single thread still allows 1.
ModelGateway::ModelGateway(Database& db, const ModelSettings& settings, int handler_threads)
    : settings_(settings),
      rate_(db, "model", settings.requests_per_minute, std::chrono::milliseconds(60'000 / settings.requests_per_minute)),
      max_waiting_workers_(std::max(1, handler_threads / 2)) {}

std::optional<WorkerSlot> ModelGateway::hold_worker() {
  std::lock_guard lock(mutex_);
  if (waiting_workers_ >= max_waiting_workers_) return std::nullopt;
  ++waiting_workers_;
  return WorkerSlot(*this);
}

void ModelGateway::release_worker() {
  std::lock_guard lock(mutex_);
  --waiting_workers_;
}

std::variant<std::shared_ptr<ModelTicket>, ModelGateway::Refusal> ModelGateway::admit(std::int64_t user_id) {
  {
    // The place is taken before the budget is asked, so requests side by side cannot all pass.
    std::lock_guard lock(mutex_);
    if (in_flight_[user_id] >= kMaxInFlightPerUser)
      return Refusal{5, "Ya tienes " + std::to_string(kMaxInFlightPerUser) +
                            " peticiones al modelo en curso. Espera a que termine alguna."};
    ++in_flight_[user_id];
  }
  // From here the ticket owns the place, so both refusals below give it back through its
  // destructor. It is created outside the locked block because release() takes the same mutex.
  auto ticket = std::make_shared<ModelTicket>(*this, user_id);
  const auto wait = rate_.take(std::to_string(user_id));
  if (!wait) {
    log_line("model budget not checked: " + wait.error());
    return Refusal{1, "No se pudo comprobar el límite de peticiones al modelo. Inténtalo de nuevo en 1 s."};
  }
  if (*wait > 0)
    return Refusal{*wait, "Demasiadas peticiones al modelo. Inténtalo de nuevo en " + std::to_string(*wait) + " s."};
  return ticket;
}

void ModelGateway::release(std::int64_t user_id) {
  std::lock_guard lock(mutex_);
  if (auto found = in_flight_.find(user_id); found != in_flight_.end() && --found->second <= 0) in_flight_.erase(found);
}

CallLimits ModelGateway::limits() const {
  CallLimits limits;
  limits.connect = std::chrono::seconds(settings_.connect_seconds);
  limits.idle = std::chrono::seconds(settings_.idle_seconds);
  limits.total = std::chrono::seconds(settings_.max_seconds);
  return limits;
}

std::string ModelGateway::proxy_url(std::string_view provider) const {
  const auto& urls = public_proxy_urls();
  // An address in the settings is used only for a name in the public table; it cannot add a
  // provider.
  if (!urls.contains(provider)) return {};
  if (auto own = settings_.provider_urls.find(std::string(provider)); own != settings_.provider_urls.end()) return own->second;
  return urls.find(provider)->second;
}

bool ModelGateway::run_in_background(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || background_ >= kMaxBackgroundCalls) return false;
    ++background_;
  }
  try {
    std::thread([this, work = std::move(work)] {
      work();
      std::lock_guard lock(mutex_);
      --background_;
      // Notified under the lock, so a waiting stop() cannot continue until this thread is done
      // with idle_.
      idle_.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // std::thread throws system_error when no thread can be started; the place counted above is
    // taken back.
    std::lock_guard lock(mutex_);
    --background_;
    return false;
  }
  return true;
}

bool ModelGateway::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void ModelGateway::stop() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  // wait_for releases the mutex while waiting, which lets finishing threads lower background_.
  idle_.wait_for(lock, std::chrono::seconds(5), [this] { return background_ == 0; });
}

}  // namespace companion

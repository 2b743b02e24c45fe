#pragma once
// Long-term memory that fills itself: once a chat has been quiet for a while, the service's
// provider is asked for the few durable facts about the user it holds, and new ones join the
// user's memory. Nothing is sent anywhere when no provider is usable.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services.h"

namespace companion {

inline constexpr size_t kMaxFactsPerChat = 3;

// The facts in a model's answer: a JSON object {"facts": [text...]} anywhere in it (a code
// fence or prose around it is fine); at most kMaxFactsPerChat, each one line.
std::vector<std::string> facts_in_answer(const std::string& answer);

class FactExtraction {
 public:
  // `quiet_for`: how long a chat must go unchanged before it counts as finished; zero turns
  // extraction off.
  FactExtraction(Services& services, std::chrono::seconds quiet_for);
  ~FactExtraction();
  FactExtraction(const FactExtraction&) = delete;
  FactExtraction& operator=(const FactExtraction&) = delete;
  void stop();

 private:
  void run();
  // False when the provider failed and the next sweep should wait.
  bool sweep();
  bool stopping();

  Services& services_;
  std::chrono::seconds quiet_for_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace companion

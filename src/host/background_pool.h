#pragma once
// A small fixed pool of worker threads for the commands that run off the event thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelt {

class BackgroundPool {
 public:
  explicit BackgroundPool(unsigned threads = 4);
  ~BackgroundPool();  // finishes queued tasks, then joins
  BackgroundPool(const BackgroundPool&) = delete;
  BackgroundPool& operator=(const BackgroundPool&) = delete;

  void submit(std::function<void()> task);

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kelt

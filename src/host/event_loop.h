#pragma once
// The event thread: a GLib main context that runs posted tasks one at a time, in the order posted.
#include <deque>
#include <functional>
#include <mutex>

typedef struct _GMainContext GMainContext;

namespace kelt {

class EventLoop {
 public:
  // `context` null means the process's default context (the GTK main loop's).
  explicit EventLoop(GMainContext* context = nullptr);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Thread-safe. The task runs later on the thread that iterates the context, after every task
  // posted before it.
  void post(std::function<void()> task);
  // On the loop's own thread with nothing queued, runs the task now (order is the same either
  // way); otherwise posts it.
  void run_or_post(std::function<void()> task);

 private:
  static int drain(void* self);
  void queue_locked(std::function<void()> task);
  GMainContext* context_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool scheduled_ = false;
  bool running_task_ = false;
};

}  // namespace kelt

#pragma once
// A real GLib main context iterated by its own thread: the event thread of the tests (for
// suites that link the host library).
#include <glib.h>

#include <chrono>
#include <future>
#include <thread>

#include "host/background_pool.h"
#include "host/bridge.h"
#include "host/event_loop.h"

namespace kelt::test {

class LoopThread {
 public:
  LoopThread() : context_(g_main_context_new()), main_loop_(g_main_loop_new(context_, FALSE)), loop_(context_) {
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      id_ = std::this_thread::get_id();
      started_.set_value();
      g_main_loop_run(main_loop_);
      g_main_context_pop_thread_default(context_);
    });
    started_.get_future().wait();
  }
  ~LoopThread() {
    loop_.post([this] { g_main_loop_quit(main_loop_); });
    thread_.join();
    g_main_loop_unref(main_loop_);
    g_main_context_unref(context_);
  }
  EventLoop& loop() { return loop_; }
  std::thread::id id() const { return id_; }

 private:
  GMainContext* context_;
  GMainLoop* main_loop_;
  EventLoop loop_;
  std::promise<void> started_;
  std::thread::id id_;
  std::thread thread_;
};

// Waits for a reply; a generous bound only so that a broken bridge fails instead of hanging.
template <class T>
T await(std::future<T>& f) {
  if (f.wait_for(std::chrono::seconds(30)) != std::future_status::ready) throw std::runtime_error("no answer");
  return f.get();
}

inline std::future<Result> call(Bridge& bridge, std::string name, Json args, std::string client = {}) {
  auto p = std::make_shared<std::promise<Result>>();
  auto f = p->get_future();
  bridge.invoke(std::move(name), std::move(args), Caller{std::move(client)}, [p](Result r) { p->set_value(std::move(r)); });
  return f;
}

}  // namespace kelt::test

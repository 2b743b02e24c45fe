/*
 * Queues tasks from any thread and runs them on the thread iterating a GLib context. The first
 * queued task attaches one idle source, whose drain callback takes a task per dispatch and removes
 * itself once the queue is empty. The mutex guards the queue and both flags.
 */
#include "host/event_loop.h"

#include <glib.h>

namespace kelt {

EventLoop::EventLoop(GMainContext* context)
    : context_(g_main_context_ref(context ? context : g_main_context_default())) {}

EventLoop::~EventLoop() { g_main_context_unref(context_); }

void EventLoop::queue_locked(std::function<void()> task) {
  tasks_.push_back(std::move(task));
  if (scheduled_) return;
  scheduled_ = true;
  GSource* source = g_idle_source_new();
  // Idle sources start at a lower priority, where steady window events could hold tasks back.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &EventLoop::drain, this, nullptr);
  g_source_attach(source, context_);
  g_source_unref(source);
}

void EventLoop::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_locked(std::move(task));
}

void EventLoop::run_or_post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    // Checking running_task_ keeps a nested call from running in the middle of the current task.
    if (!tasks_.empty() || running_task_ || !g_main_context_is_owner(context_)) return queue_locked(std::move(task));
    running_task_ = true;
  }
  task();
  std::lock_guard lock(mutex_);
  running_task_ = false;
}

int EventLoop::drain(void* self_ptr) {
  auto* self = static_cast<EventLoop*>(self_ptr);
  // One task per dispatch, so window events interleave between queued commands.
  std::function<void()> task;
  {
    std::lock_guard lock(self->mutex_);
    if (self->tasks_.empty()) {
      self->scheduled_ = false;
      return G_SOURCE_REMOVE;
    }
    task = std::move(self->tasks_.front());
    self->tasks_.pop_front();
    self->running_task_ = true;
  }
  // Runs unlocked, so the task can post more without deadlocking.
  task();
  std::lock_guard lock(self->mutex_);
  self->running_task_ = false;
  if (self->tasks_.empty()) {
    self->scheduled_ = false;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace kelt

/*
 * Hands bytes from writing threads to the server's I/O thread through one locked buffer: writers
 * append and call the attached wake-up, and the I/O thread swaps the buffer out.
 */
#include "http/event_stream.h"

namespace kelt::http {

bool EventStream::write(std::string_view chunk) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    if (gone_ || closing_) return false;
    if (pending_.size() + chunk.size() > max_pending_) {
      gone_ = true;
      pending_.clear();
    } else {
      pending_.append(chunk);
    }
    wake = wake_;
  }
  // The wake-up runs on a copy taken under the lock and after its release, since it may take other
  // locks or come back into this object.
  if (wake) wake();
  std::lock_guard lock(mutex_);
  return !gone_;
}

bool EventStream::open() const {
  std::lock_guard lock(mutex_);
  return !gone_ && !closing_;
}

void EventStream::close() {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    wake = wake_;
  }
  if (wake) wake();
}

void EventStream::attach(std::function<void()> wake) {
  {
    std::lock_guard lock(mutex_);
    wake_ = wake;
  }
  if (wake) wake();
}

std::string EventStream::take_pending(bool& closing) {
  std::lock_guard lock(mutex_);
  closing = closing_ || gone_;
  std::string out;
  out.swap(pending_);
  return out;
}

void EventStream::mark_gone() {
  std::lock_guard lock(mutex_);
  gone_ = true;
  pending_.clear();
  wake_ = nullptr;
}

}  // namespace kelt::http

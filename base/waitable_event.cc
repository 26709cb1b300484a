/*
 * Keeps a flag under a mutex and wakes waiting threads through a condition variable. On an
 * auto-reset event, the call that sees the flag set clears it under the same lock, so one signal
 * is consumed once.
 */
#include "base/waitable_event.h"

#include <chrono>

namespace base {

void WaitableEvent::Signal() {
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = true;
  if (manual_reset_)
    cv_.notify_all();
  else
    cv_.notify_one();
}

void WaitableEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = false;
}

bool WaitableEvent::IsSignaled() {
  std::lock_guard<std::mutex> lock(mutex_);
  bool was = signaled_;
  if (!manual_reset_) signaled_ = false;
  return was;
}

void WaitableEvent::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate ignores spurious wake-ups and returns at once when the signal came before the
  // wait.
  cv_.wait(lock, [this] { return signaled_; });
  if (!manual_reset_) signaled_ = false;
}

bool WaitableEvent::TimedWait(const TimeDelta& max_time) {
  std::unique_lock<std::mutex> lock(mutex_);
  bool ok = cv_.wait_for(lock, std::chrono::microseconds(max_time.InMicroseconds()),
                         [this] { return signaled_; });
  if (ok && !manual_reset_) signaled_ = false;
  return ok;
}

}  // namespace base

/*
 * Alternates immediate, delayed and idle work, and sleeps only after a pass in which none of them
 * did anything. Other threads wake it through a flag kept under the mutex, so a wake-up sent while
 * the loop is busy is remembered until the next wait.
 */
#include "base/message_pump.h"

#include <chrono>

namespace base {

void MessagePumpDefault::Run(Delegate* delegate) {
  // A nested Run ends with keep_running_ false; restoring the saved value lets the outer Run carry
  // on.
  bool outer_keep_running = keep_running_;
  keep_running_ = true;
  for (;;) {
    bool did_work = delegate->DoWork();
    if (!keep_running_) break;
    did_work |= delegate->DoDelayedWork(&delayed_work_time_);
    if (!keep_running_) break;
    if (did_work) continue;
    did_work = delegate->DoIdleWork();
    if (!keep_running_) break;
    if (did_work) continue;

    std::unique_lock<std::mutex> lock(mutex_);
    if (work_scheduled_) {
      work_scheduled_ = false;
      continue;
    }
    if (delayed_work_time_.is_null()) {
      cv_.wait(lock, [this] { return work_scheduled_; });
    } else {
      // A due time already past skips the wait, so the next pass runs the task.
      TimeDelta delay = delayed_work_time_ - TimeTicks::Now();
      if (delay > TimeDelta()) {
        cv_.wait_for(lock, std::chrono::microseconds(delay.InMicroseconds()),
                     [this] { return work_scheduled_; });
      }
    }
    work_scheduled_ = false;
  }
  keep_running_ = outer_keep_running;
}

void MessagePumpDefault::Quit() { keep_running_ = false; }

void MessagePumpDefault::ScheduleWork() {
  std::lock_guard<std::mutex> lock(mutex_);
  work_scheduled_ = true;
  cv_.notify_one();
}

void MessagePumpDefault::ScheduleDelayedWork(const TimeTicks& delayed_work_time) {
  // Called on the pump's own thread, between waits.
  delayed_work_time_ = delayed_work_time;
}

}  // namespace base

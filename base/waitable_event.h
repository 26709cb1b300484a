#ifndef BASE_WAITABLE_EVENT_H_
#define BASE_WAITABLE_EVENT_H_

#include <condition_variable>
#include <mutex>

#include "base/basictypes.h"
#include "base/time.h"

namespace base {

// An event one thread waits on and another signals. A manual-reset event
// stays signalled until Reset(); an auto-reset one wakes one waiter and resets.
class WaitableEvent {
 public:
  WaitableEvent(bool manual_reset, bool initially_signaled)
      : manual_reset_(manual_reset), signaled_(initially_signaled) {}

  void Signal();
  void Reset();
  bool IsSignaled();  // For an auto-reset event this consumes the signal.
  void Wait();
  // Returns true when signalled within |max_time|.
  bool TimedWait(const TimeDelta& max_time);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  const bool manual_reset_;
  bool signaled_;
  DISALLOW_COPY_AND_ASSIGN(WaitableEvent);
};

}  // namespace base

#endif  // BASE_WAITABLE_EVENT_H_

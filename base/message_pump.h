#ifndef BASE_MESSAGE_PUMP_H_
#define BASE_MESSAGE_PUMP_H_

#include <condition_variable>
#include <mutex>

#include "base/ref_counted.h"
#include "base/time.h"

namespace base {

// What makes a message loop wait and wake. The loop is the pump's delegate;
// a pump of our own (the network thread's, the GUI's) waits on whatever its
// thread must also watch and calls the delegate in between.
class MessagePump : public RefCountedThreadSafe<MessagePump> {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // Runs one immediate task; true when there was one.
    virtual bool DoWork() = 0;
    // Runs one due delayed task; sets |next_delayed_work_time| to the time of
    // the next one (null when none). True when a task ran.
    virtual bool DoDelayedWork(TimeTicks* next_delayed_work_time) = 0;
    // Called when there is nothing else to do; true when it did something.
    virtual bool DoIdleWork() = 0;
  };

  MessagePump() = default;
  // Runs until Quit; may be nested.
  virtual void Run(Delegate* delegate) = 0;
  // Ends the innermost Run (called on the pump's thread).
  virtual void Quit() = 0;
  // Wakes the pump for new immediate work (any thread).
  virtual void ScheduleWork() = 0;
  // Sets when the next delayed task is due (the pump's thread).
  virtual void ScheduleDelayedWork(const TimeTicks& delayed_work_time) = 0;

 protected:
  friend class RefCountedThreadSafe<MessagePump>;
  virtual ~MessagePump() = default;
};

// The plain pump: waits on a condition variable until work or the next
// delayed task is due.
class MessagePumpDefault : public MessagePump {
 public:
  MessagePumpDefault() = default;
  void Run(Delegate* delegate) override;
  void Quit() override;
  void ScheduleWork() override;
  void ScheduleDelayedWork(const TimeTicks& delayed_work_time) override;

 private:
  ~MessagePumpDefault() override = default;

  bool keep_running_ = true;
  TimeTicks delayed_work_time_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool work_scheduled_ = false;
};

}  // namespace base

#endif  // BASE_MESSAGE_PUMP_H_

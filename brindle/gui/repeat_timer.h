#ifndef BRINDLE_GUI_REPEAT_TIMER_H_
#define BRINDLE_GUI_REPEAT_TIMER_H_

#include <functional>
#include <memory>

#include "base/basictypes.h"

// A one-shot timer on the thread that arms it. RepeatTimer runs on one of
// these; the default one is a QTimer, tests hand in their own clock.
class OneShotTimer {
 public:
  virtual ~OneShotTimer() {}
  // Arms the timer: `fire` runs once, `delay_ms` from now, unless the timer
  // is armed again or disarmed first.
  virtual void Arm(int delay_ms, std::function<void()> fire) = 0;
  virtual void Disarm() = 0;
  virtual bool IsArmed() const = 0;
};

// The QTimer-backed one-shot timer.
std::unique_ptr<OneShotTimer> CreateQtOneShotTimer();

// Runs a callback after a first delay and then every interval until stopped.
// The callback gets the argument false.
class RepeatTimer {
 public:
  typedef std::function<void(bool)> Callback;

  // A `first_delay_ms` of 0 means the interval. A null `timer` means a QTimer.
  RepeatTimer(int interval_ms, Callback callback, int first_delay_ms = 0,
              std::unique_ptr<OneShotTimer> timer = nullptr);
  ~RepeatTimer();

  // Arms the timer with the first delay (again, when it runs already).
  void Start();
  void Stop();
  bool IsRunning() const;

  // New delays for the next Start (a running timer keeps its arming).
  void SetDelays(int first_delay_ms, int interval_ms) {
    first_delay_ms_ = first_delay_ms ? first_delay_ms : interval_ms;
    interval_ms_ = interval_ms;
  }
  int interval_ms() const { return interval_ms_; }
  int first_delay_ms() const { return first_delay_ms_; }

 private:
  void OnFire();

  std::unique_ptr<OneShotTimer> timer_;
  Callback callback_;
  int first_delay_ms_;
  int interval_ms_;

  DISALLOW_COPY_AND_ASSIGN(RepeatTimer);
};

#endif  // BRINDLE_GUI_REPEAT_TIMER_H_

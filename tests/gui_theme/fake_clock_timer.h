#ifndef TESTS_GUI_THEME_FAKE_CLOCK_TIMER_H_
#define TESTS_GUI_THEME_FAKE_CLOCK_TIMER_H_

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "brindle/gui/repeat_timer.h"

// A clock the test moves on by hand, with one-shot timers that run on it:
// Advance(ms) fires every timer that falls due on the way, in the order of
// their due times, each at its own time. The clock must outlive its timers.
class FakeClock {
 public:
  FakeClock() {}
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  int64_t now_ms() const { return now_ms_; }

  void Advance(int64_t ms) {
    const int64_t end = now_ms_ + ms;
    while (Timer* next = NextDue(end)) {
      now_ms_ = next->due_ms_;
      next->armed_ = false;
      std::function<void()> fire = std::move(next->fire_);
      next->fire_ = nullptr;
      fire();
    }
    now_ms_ = end;
  }

  std::unique_ptr<OneShotTimer> CreateTimer() { return std::make_unique<Timer>(this); }

 private:
  class Timer : public OneShotTimer {
   public:
    explicit Timer(FakeClock* clock) : clock_(clock) { clock_->timers_.push_back(this); }
    ~Timer() override {
      auto& timers = clock_->timers_;
      timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }
    void Arm(int delay_ms, std::function<void()> fire) override {
      armed_ = true;
      due_ms_ = clock_->now_ms_ + std::max(delay_ms, 0);
      fire_ = std::move(fire);
    }
    void Disarm() override {
      armed_ = false;
      fire_ = nullptr;
    }
    bool IsArmed() const override { return armed_; }

    FakeClock* clock_;
    bool armed_ = false;
    int64_t due_ms_ = 0;
    std::function<void()> fire_;
  };

  // The armed timer due first, at or before `end`.
  Timer* NextDue(int64_t end) const {
    Timer* next = nullptr;
    for (Timer* timer : timers_) {
      if (timer->armed_ && timer->due_ms_ <= end && (!next || timer->due_ms_ < next->due_ms_))
        next = timer;
    }
    return next;
  }

  int64_t now_ms_ = 0;
  std::vector<Timer*> timers_;
};

#endif  // TESTS_GUI_THEME_FAKE_CLOCK_TIMER_H_

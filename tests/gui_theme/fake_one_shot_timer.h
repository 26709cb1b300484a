#ifndef TESTS_GUI_THEME_FAKE_ONE_SHOT_TIMER_H_
#define TESTS_GUI_THEME_FAKE_ONE_SHOT_TIMER_H_

#include <functional>
#include <utility>

#include "brindle/gui/repeat_timer.h"

// A one-shot timer the test fires by hand. Its state lives outside it, so the
// test still sees it after the owner took the timer.
class FakeOneShotTimer : public OneShotTimer {
 public:
  struct State {
    bool armed = false;
    int last_delay_ms = -1;
    int arm_count = 0;
    std::function<void()> fire;

    // Runs the armed callback; false when the timer is not armed.
    bool Fire() {
      if (!armed) return false;
      armed = false;
      std::function<void()> f = std::move(fire);
      fire = nullptr;
      f();
      return true;
    }
  };

  explicit FakeOneShotTimer(State* state) : state_(state) {}
  ~FakeOneShotTimer() override { Disarm(); }

  void Arm(int delay_ms, std::function<void()> fire) override {
    state_->armed = true;
    state_->last_delay_ms = delay_ms;
    ++state_->arm_count;
    state_->fire = std::move(fire);
  }
  void Disarm() override {
    state_->armed = false;
    state_->fire = nullptr;
  }
  bool IsArmed() const override { return state_->armed; }

 private:
  State* state_;
};

#endif  // TESTS_GUI_THEME_FAKE_ONE_SHOT_TIMER_H_

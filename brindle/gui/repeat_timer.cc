/*
 * Builds a repeating timer from a one-shot one: Start arms it with the first delay, and each
 * firing arms it again with the interval before the callback runs. The Qt timer keeps the pending
 * function in fire_ and empties it on firing or disarming. A negative delay counts as 0 there.
 */
#include "brindle/gui/repeat_timer.h"

#include <utility>

#include <QObject>
#include <QTimer>

namespace {

class QtOneShotTimer : public OneShotTimer {
 public:
  QtOneShotTimer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this]() {
      // Moved out first: the callback may arm the timer again.
      std::function<void()> fire = std::move(fire_);
      fire_ = nullptr;
      if (fire) fire();
    });
  }

  void Arm(int delay_ms, std::function<void()> fire) override {
    // Replaces a function still pending; start() also restarts a running QTimer, so only the
    // newest arming fires.
    fire_ = std::move(fire);
    timer_.start(delay_ms < 0 ? 0 : delay_ms);
  }
  void Disarm() override {
    timer_.stop();
    fire_ = nullptr;
  }
  bool IsArmed() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> fire_;
};

}  // namespace

std::unique_ptr<OneShotTimer> CreateQtOneShotTimer() { return std::make_unique<QtOneShotTimer>(); }

RepeatTimer::RepeatTimer(int interval_ms, Callback callback, int first_delay_ms,
                         std::unique_ptr<OneShotTimer> timer)
    : timer_(timer ? std::move(timer) : CreateQtOneShotTimer()),
      callback_(std::move(callback)),
      first_delay_ms_(first_delay_ms ? first_delay_ms : interval_ms),
      interval_ms_(interval_ms) {}

// The armed function holds this, so the timer is disarmed before the members go.
RepeatTimer::~RepeatTimer() { Stop(); }

void RepeatTimer::Start() {
  timer_->Arm(first_delay_ms_, [this]() { OnFire(); });
}

void RepeatTimer::Stop() { timer_->Disarm(); }

bool RepeatTimer::IsRunning() const { return timer_->IsArmed(); }

void RepeatTimer::OnFire() {
  // Armed again before the callback, which may stop the timer.
  timer_->Arm(interval_ms_, [this]() { OnFire(); });
  if (callback_) callback_(false);
}

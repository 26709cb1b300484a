/*
 * Drives RepeatTimer through a fake one-shot timer, so no real time passes. The test owns the
 * fake's State: Fire() stands in for one expiry and reports whether anything was armed, while
 * last_delay_ms shows the delay asked for. The State is declared before the timer so that it
 * outlives it.
 */
#include "brindle/gui/repeat_timer.h"

#include <vector>

#include "gtest/gtest.h"
#include "tests/gui_theme/fake_one_shot_timer.h"

namespace {

TEST(RepeatTimer, FirstDelayThenEveryInterval) {
  FakeOneShotTimer::State state;
  std::vector<bool> calls;
  RepeatTimer timer(
      5000, [&](bool arg) { calls.push_back(arg); }, 300,
      std::make_unique<FakeOneShotTimer>(&state));
  EXPECT_FALSE(timer.IsRunning());
  timer.Start();
  EXPECT_TRUE(timer.IsRunning());
  EXPECT_EQ(state.last_delay_ms, 300);
  ASSERT_TRUE(state.Fire());
  EXPECT_EQ(calls, std::vector<bool>({false}));
  // Armed again with the interval before the callback ran.
  EXPECT_EQ(state.last_delay_ms, 5000);
  ASSERT_TRUE(state.Fire());
  ASSERT_TRUE(state.Fire());
  EXPECT_EQ(calls.size(), 3u);
  timer.Stop();
  EXPECT_FALSE(timer.IsRunning());
  // Stop must cancel the shot armed by the last tick, so the count stays at 3.
  EXPECT_FALSE(state.Fire());
  EXPECT_EQ(calls.size(), 3u);
}

TEST(RepeatTimer, ZeroFirstDelayMeansTheInterval) {
  FakeOneShotTimer::State state;
  RepeatTimer timer(
      5000, [](bool) {}, 0, std::make_unique<FakeOneShotTimer>(&state));
  EXPECT_EQ(timer.first_delay_ms(), 5000);
  timer.Start();
  EXPECT_EQ(state.last_delay_ms, 5000);
}

TEST(RepeatTimer, RestartArmsTheFirstDelayAgain) {
  FakeOneShotTimer::State state;
  int calls = 0;
  RepeatTimer timer(
      1000, [&](bool) { ++calls; }, 200, std::make_unique<FakeOneShotTimer>(&state));
  timer.Start();
  state.Fire();
  EXPECT_EQ(state.last_delay_ms, 1000);
  timer.Stop();
  timer.Start();
  EXPECT_EQ(state.last_delay_ms, 200);
  EXPECT_EQ(calls, 1);
}

TEST(RepeatTimer, CallbackMayStopTheTimer) {
  FakeOneShotTimer::State state;
  // The callback is built before the timer exists, so it reaches it through this pointer, which
  // must be set before the first Fire.
  RepeatTimer* self = nullptr;
  int calls = 0;
  RepeatTimer timer(
      1000,
      [&](bool) {
        ++calls;
        self->Stop();
      },
      0, std::make_unique<FakeOneShotTimer>(&state));
  self = &timer;
  timer.Start();
  ASSERT_TRUE(state.Fire());
  EXPECT_EQ(calls, 1);
  // The next shot is already armed when the callback runs, so Stop has to cancel that one too.
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_FALSE(state.Fire());
}

TEST(RepeatTimer, DestructionDisarms) {
  FakeOneShotTimer::State state;
  {
    RepeatTimer timer(
        1000, [](bool) {}, 0, std::make_unique<FakeOneShotTimer>(&state));
    timer.Start();
    EXPECT_TRUE(state.armed);
  }
  EXPECT_FALSE(state.armed);
}

}  // namespace

// When a screen asks the service again for what it could not have: the
// state table, and the asks it makes through a cut and a restore of the
// network, on a clock the test moves and the fake data layer's network.

#include <string>
#include <vector>

#include "base/retry_backoff.h"
#include "brindle/data/ask_again.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"

namespace {

using State = AskAgain::State;
using Event = AskAgain::Event;

const char* Name(State state) {
  switch (state) {
    case State::kIdle: return "idle";
    case State::kPausing: return "pausing";
    case State::kPausingForNetwork: return "pausing for network";
    case State::kAwaitingNetwork: return "awaiting network";
    case State::kSpent: return "spent";
  }
  return "?";
}

TEST(AskAgainRules, TheStateTable) {
  const State all[] = {State::kIdle, State::kPausing, State::kPausingForNetwork,
                       State::kAwaitingNetwork, State::kSpent};
  // Failures lead to the same state from anywhere.
  for (State from : all) {
    SCOPED_TRACE(Name(from));
    EXPECT_EQ(State::kPausing, AskAgain::Next(from, Event::kFailedWithTryLeft).next);
    EXPECT_EQ(State::kSpent, AskAgain::Next(from, Event::kFailedLastTry).next);
    EXPECT_EQ(State::kPausingForNetwork, AskAgain::Next(from, Event::kFailedOffline).next);
    for (Event event : {Event::kFailedWithTryLeft, Event::kFailedLastTry, Event::kFailedOffline})
      EXPECT_FALSE(AskAgain::Next(from, event).ask);
  }
  // The pause's end and the network's return.
  struct Case {
    State from;
    Event event;
    State next;
    bool ask;
  } cases[] = {
      {State::kIdle, Event::kPauseOver, State::kIdle, false},
      {State::kIdle, Event::kNetworkBack, State::kIdle, false},
      {State::kPausing, Event::kPauseOver, State::kIdle, true},
      {State::kPausing, Event::kNetworkBack, State::kPausing, false},
      {State::kPausingForNetwork, Event::kPauseOver, State::kAwaitingNetwork, false},
      {State::kPausingForNetwork, Event::kNetworkBack, State::kPausing, false},
      {State::kAwaitingNetwork, Event::kPauseOver, State::kAwaitingNetwork, false},
      {State::kAwaitingNetwork, Event::kNetworkBack, State::kIdle, true},
      {State::kSpent, Event::kPauseOver, State::kSpent, false},
      {State::kSpent, Event::kNetworkBack, State::kSpent, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Name(c.from) << " " << static_cast<int>(c.event));
    const AskAgain::Step step = AskAgain::Next(c.from, c.event);
    EXPECT_EQ(Name(c.next), std::string(Name(step.next)));
    EXPECT_EQ(c.ask, step.ask);
  }
}

class AskAgainTest : public gui_test::FakeDataLayerTest {
 protected:
  static base::BackoffPolicy Policy() {
    base::BackoffPolicy policy;
    policy.initial_delay_ms = 1000;
    policy.max_delay_ms = 8000;
    policy.jitter = 0;
    return policy;
  }
  // A failure of the ask: the next one is counted in |asks_|.
  State Fail(AskAgain* again) {
    return again->Failed(FROM_HERE, fake(), [this] { ++asks_; });
  }
  void Advance(int64 ms) {
    clock_.Advance(ms);
    RunPending();
  }

  base::ManualRetryClock clock_;
  int asks_ = 0;
};

// While the service answers, each failure spends a try and asks again
// after a growing pause; the last one asks no more.
TEST_F(AskAgainTest, FailuresTheServiceAnswersSpendTheTries) {
  AskAgain again(Policy(), 2);
  EXPECT_EQ(State::kPausing, Fail(&again));
  Advance(999);
  EXPECT_EQ(0, asks_);
  Advance(1);
  EXPECT_EQ(1, asks_);
  EXPECT_EQ(State::kIdle, again.state());
  EXPECT_EQ(State::kPausing, Fail(&again));
  Advance(1999);
  EXPECT_EQ(1, asks_);
  Advance(1);
  EXPECT_EQ(2, asks_);
  EXPECT_EQ(State::kSpent, Fail(&again));
  Advance(3600 * 1000);
  EXPECT_EQ(2, asks_);
  EXPECT_EQ(2, again.failures());
  // It came after all (asked anew by its owner): the tries start again.
  again.Reset();
  EXPECT_EQ(State::kPausing, Fail(&again));
  EXPECT_EQ(1, again.failures());
  EXPECT_TRUE(fake()->wait_for_service_answer.empty()) << "the network was never awaited";
}

// With the network down a failure spends no try and asks again only once
// the network is back, however long the cut, and never before its pause.
TEST_F(AskAgainTest, AFailureInACutAsksAgainWhenTheNetworkIsBack) {
  AskAgain again(Policy(), 1);
  fake()->network_down = true;
  struct Cut {
    int64 lasts_ms;  // from the failure to the network's return
    int64 then_ms;   // time moved on after the return
    int asks;        // asks made by then
  } cuts[] = {
      {3600 * 1000, 0, 1},  // an hour: asked at once when it is back
      {10, 0, 0},           // back within the pause: not yet ...
      {0, 2000, 1},         // ... but when the pause is over
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.lasts_ms);
    asks_ = 0;
    if (again.state() != State::kPausing) {
      fake()->network_down = true;
      EXPECT_EQ(State::kPausingForNetwork, Fail(&again));
    }
    Advance(cut.lasts_ms);
    if (cut.lasts_ms > 0) {
      EXPECT_EQ(0, asks_) << "nothing asked while the network is down";
      EXPECT_EQ(1, fake()->NetworkBack());
    }
    Advance(cut.then_ms);
    EXPECT_EQ(cut.asks, asks_);
  }
  EXPECT_EQ(0, again.failures()) << "no try spent in the cuts";
  // A network that comes and goes: the pauses after its failures grow.
  again.Reset();
  std::vector<int64> pauses;
  for (int k = 0; k < 4; ++k) {
    fake()->network_down = true;
    Fail(&again);
    ASSERT_EQ(1, fake()->NetworkBack());
    const int before = asks_;
    int64 waited = 0;
    while (asks_ == before && waited < 60000) {
      Advance(250);
      waited += 250;
    }
    pauses.push_back(waited);
  }
  EXPECT_EQ((std::vector<int64>{1000, 2000, 4000, 8000}), pauses);
}

// A later failure or a reset replaces what waited: only the last ask runs.
TEST_F(AskAgainTest, OnlyTheLastFailuresAskRuns) {
  AskAgain again(Policy(), 3);
  fake()->network_down = true;
  int first = 0;
  again.Failed(FROM_HERE, fake(), [&first] { ++first; });
  fake()->network_down = false;
  Fail(&again);
  fake()->NetworkBack();
  clock_.RunAll();
  RunPending();
  EXPECT_EQ(0, first);
  EXPECT_EQ(1, asks_);

  Fail(&again);
  again.Reset();
  clock_.RunAll();
  RunPending();
  EXPECT_EQ(1, asks_);
  EXPECT_FALSE(again.waiting());
}

}  // namespace

// When a screen asks the service again for what it could not have: the
// state table, and the asks it makes through a cut and a restore of the
// network or through the service's errors and their end, on a clock the
// test moves and the fake data layer's network and service.

#include <string>
#include <vector>

#include "base/retry_backoff.h"
#include "brindle/data/ask_again.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/outages/cut_clock.h"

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
      {State::kIdle, Event::kWaitOver, State::kIdle, false},
      {State::kPausing, Event::kWaitOver, State::kIdle, true},
      {State::kPausingForNetwork, Event::kWaitOver, State::kIdle, true},
      {State::kAwaitingNetwork, Event::kWaitOver, State::kIdle, true},
      {State::kSpent, Event::kWaitOver, State::kSpent, false},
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

  outage_test::CutClock clock_;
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
  Advance(outage_test::kHourMs);
  EXPECT_EQ(2, asks_);
  EXPECT_EQ(2, again.failures());
  // It came after all (asked anew by its owner): the tries start again.
  again.Reset();
  EXPECT_EQ(State::kPausing, Fail(&again));
  EXPECT_EQ(1, again.failures());
  EXPECT_TRUE(fake()->wait_for_service_answer.empty()) << "the network was never awaited";
}

// With the network down a failure spends no try: it is asked again as soon
// as the network is back (not before the first pause is over), and
// meanwhile only at pauses that grow to a minute.
TEST_F(AskAgainTest, AFailureInACutAsksAgainWhenTheNetworkIsBack) {
  AskAgain again(Policy(), 1);
  fake()->network_down = true;
  // Back within the first pause: asked when it is over.
  EXPECT_EQ(State::kPausingForNetwork, Fail(&again));
  Advance(500);
  EXPECT_EQ(1, fake()->NetworkBack());
  EXPECT_EQ(0, asks_);
  Advance(500);
  EXPECT_EQ(1, asks_);

  // A cut of an hour: asked at pauses growing to a minute, failing again
  // each time.
  again.Reset();
  fake()->network_down = true;
  std::vector<int64> pauses;
  Fail(&again);
  while (clock_.now_ms() < outage_test::kHourMs) {
    const int64 took = clock_.UntilAsked([this] { return asks_; }, [this] { RunPending(); });
    ASSERT_GT(took, 0);
    pauses.push_back(took);
    EXPECT_EQ(State::kPausingForNetwork, Fail(&again));
  }
  ASSERT_GT(pauses.size(), 8u);
  EXPECT_EQ((std::vector<int64>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}),
            std::vector<int64>(pauses.begin(), pauses.begin() + 8));
  EXPECT_EQ(0, again.failures()) << "no try spent in the cut";
  // Back in the middle of a minute's pause: asked at once.
  const int asked = asks_;
  Advance(20000);
  EXPECT_EQ(asked, asks_);
  fake()->NetworkBack();
  EXPECT_EQ(asked + 1, asks_);
  EXPECT_EQ(State::kIdle, again.state());
}

// An outage is the network's or the service's: while the service answers
// errors of its own (5xx) a failure spends no try either, however long the
// errors last; it is asked again at pauses growing to a minute, and at once
// at the service's next good answer. Once the service answers well, what it
// still fails spends the few tries and is asked no more.
TEST_F(AskAgainTest, TheServicesErrorsAreWaitedOutLikeACut) {
  struct Case {
    const char* name;
    bool network_down;
    Brindle::WaitReason trouble;
    int64 lasting_ms;
  } cases[] = {
      {"the service fails for 12 s", false, Brindle::WaitReason::kServiceErrors, 12000},
      {"the service fails for an hour", false, Brindle::WaitReason::kServiceErrors,
       outage_test::kHourMs},
      {"the network is cut while the service failed", true, Brindle::WaitReason::kNetwork,
       5 * 60 * 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskAgain again(Policy(), 2);
    asks_ = 0;
    fake()->network_down = c.network_down;
    fake()->trouble = c.trouble;
    const int64 start = clock_.now_ms();
    EXPECT_EQ(State::kPausingForNetwork, Fail(&again));
    while (clock_.now_ms() - start < c.lasting_ms) {
      const int asked = asks_;
      ASSERT_GT(clock_.UntilAsked([this] { return asks_; }, [this] { RunPending(); }), 0);
      ASSERT_EQ(asked + 1, asks_);
      EXPECT_EQ(State::kPausingForNetwork, Fail(&again));
      EXPECT_LE(clock_.pending(), 2u) << "one pause and one longer wait, no more";
    }
    EXPECT_EQ(0, again.failures()) << "no try spent";
    // The service answers well again (another request, the probe): asked at
    // once, past the first pause.
    Advance(1000);
    const int asked = asks_;
    fake()->NetworkBack();
    EXPECT_EQ(asked + 1, asks_);
    EXPECT_EQ(State::kIdle, again.state());
    // Failed now while the service answers well: the tries, then no more.
    EXPECT_EQ(State::kPausing, Fail(&again));
    clock_.RunAll();
    RunPending();
    EXPECT_EQ(State::kPausing, Fail(&again));
    clock_.RunAll();
    RunPending();
    EXPECT_EQ(State::kSpent, Fail(&again));
    EXPECT_EQ(asked + 3, asks_);
    EXPECT_FALSE(again.waiting());
  }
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

/*
 * Checks how retry pauses grow and how retries are scheduled. The backoff tests are plain
 * arithmetic: a policy goes into a RetryBackoff, and jitter is set to 0 wherever an exact pause is
 * expected. The clock tests post closures through the static RetryClock::PostAfter, which uses the
 * current message loop unless a ManualRetryClock is in scope to hold them. Under a manual clock a
 * retry runs only after two steps: an advance that makes it due, then a pass of the loop.
 */
#include "base/retry_backoff.h"

#include <memory>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "gtest/gtest.h"

namespace {

TEST(RetryBackoffTest, PausesDoubleUpToTheCapAndStartAgainAfterASuccess) {
  base::BackoffPolicy policy;
  policy.jitter = 0;
  base::RetryBackoff backoff(policy);
  std::vector<int64> delays;
  // Only jitter was changed, so this also pins the policy's defaults. The sixth pause is 32000;
  // doubling again gives 64000, which the cap cuts to 60000.
  for (int i = 0; i < 9; ++i) delays.push_back(backoff.NextDelayMs());
  EXPECT_EQ((std::vector<int64>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}),
            delays);
  EXPECT_EQ(9, backoff.failures());
  backoff.Reset();
  EXPECT_EQ(0, backoff.failures());
  EXPECT_EQ(1000, backoff.NextDelayMs());
}

TEST(RetryBackoffTest, JitterStaysWithinItsSpreadAndNeverMakesAZeroPause) {
  base::BackoffPolicy policy;
  policy.jitter = 0.2;
  for (int round = 0; round < 50; ++round) {
    base::RetryBackoff backoff(policy);
    for (int failures = 1; failures <= 10; ++failures) {
      // NextDelayMs counts a failure itself, so its first call matches BaseDelayMs(1). For a base
      // of 1000 the bounds are 800 and 1200.
      const int64 base_delay = backoff.BaseDelayMs(failures);
      const int64 delay = backoff.NextDelayMs();
      EXPECT_GE(delay, base_delay * 8 / 10) << failures;
      EXPECT_LE(delay, base_delay * 12 / 10) << failures;
      EXPECT_GT(delay, 0);
    }
  }
}

TEST(RetryBackoffTest, OddPoliciesStayBounded) {
  struct Case {
    int64 initial, max;
    double multiplier;
    int failures;
    int64 expected;
  } cases[] = {
      {0, 60000, 2.0, 5, 0},               // no pause at all
      {500, 100, 2.0, 1, 100},             // the cap wins over the first pause
      {1000, 60000, 0.5, 4, 1000},         // a shrinking multiplier is taken as 1
      {1000, 60000, 2.0, 1000000, 60000},  // no overflow after many failures
  };
  for (const Case& c : cases) {
    base::BackoffPolicy policy;
    policy.initial_delay_ms = c.initial;
    policy.max_delay_ms = c.max;
    policy.multiplier = c.multiplier;
    policy.jitter = 0;
    EXPECT_EQ(c.expected, base::RetryBackoff(policy).BaseDelayMs(c.failures))
        << c.initial << " " << c.max << " " << c.multiplier << " " << c.failures;
  }
}

TEST(RetryClockTest, WithoutAManualClockTheLoopRunsTheRetryAfterItsPause) {
  MessageLoop loop;
  bool ran = false;
  ASSERT_TRUE(base::RetryClock::PostAfter(
      FROM_HERE,
      [&] {
        ran = true;
        // Without this the loop would keep running and the test would hang.
        MessageLoop::current()->QuitNow();
      },
      1));
  loop.Run();
  EXPECT_TRUE(ran);
}

TEST(RetryClockTest, AManualClockPostsOnlyWhatIsDueInDueOrder) {
  MessageLoop loop;
  base::ManualRetryClock clock;
  std::vector<std::string> log;
  base::RetryClock::PostAfter(
      FROM_HERE, [&] { log.push_back("late"); }, 5000);
  base::RetryClock::PostAfter(
      FROM_HERE, [&] { log.push_back("early"); }, 1000);
  base::RetryClock::PostAfter(
      FROM_HERE, [&] { log.push_back("early2"); }, 1000);
  loop.RunAllPending();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(3u, clock.pending());

  EXPECT_EQ(0, clock.Advance(999));
  // 999 + 1 reaches 1000, so both early retries fall due. The count is of retries posted; they run
  // in the loop pass below.
  EXPECT_EQ(2, clock.Advance(1));
  loop.RunAllPending();
  EXPECT_EQ((std::vector<std::string>{"early", "early2"}), log);

  EXPECT_EQ(1, clock.AdvanceToNext());
  EXPECT_EQ(5000, clock.now_ms());
  loop.RunAllPending();
  EXPECT_EQ((std::vector<std::string>{"early", "early2", "late"}), log);
  // Delays are kept in the order of the requests, not of the due times.
  EXPECT_EQ((std::vector<int64>{5000, 1000, 1000}), clock.requested_delays());
}

TEST(RetryClockTest, RetriesForAnEndedLoopOrLeftWithTheClockAreDestroyedUnrun) {
  auto destroyed = std::make_shared<int>(0);
  struct Marker {
    std::shared_ptr<int> count;
    ~Marker() {
      if (count) ++*count;
    }
  };
  bool ran = false;
  {
    base::ManualRetryClock clock;
    {
      // This loop ends before the clock runs, so RunAll finds a due retry with nowhere to post it.
      MessageLoop gone;
      auto marker = std::make_unique<Marker>();
      marker->count = destroyed;
      base::RetryClock::PostAfter(
          FROM_HERE, [&ran, m = std::move(marker)] { ran = true; }, 10);
    }
    EXPECT_EQ(0, clock.RunAll());
    EXPECT_EQ(1, *destroyed);

    // Destroyed before the clock, being declared after it; the retry is still held then, which
    // brings the count to 2.
    MessageLoop loop;
    auto marker = std::make_unique<Marker>();
    marker->count = destroyed;
    base::RetryClock::PostAfter(
        FROM_HERE, [&ran, m = std::move(marker)] { ran = true; }, 10);
  }
  EXPECT_EQ(2, *destroyed);
  EXPECT_FALSE(ran);
}

}  // namespace

// The synchronisation comes back by itself after an outage of the network or
// of the service (answering errors): nothing is tried while the service is
// found unreachable or answers the probe with errors, and a failed run starts
// again at once when the service answers well again; a refusal waits pauses
// that grow far. The GUI hears that it waits, and for what. A user's action
// that needs fresh data runs a waiting sync at once.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/network_retry.h"
#include "core/net/reply_collector.h"
#include "core/net/ws_wrapper.h"
#include "core/sync/sync_manager.h"
#include "tests/outages/outage.h"
#include "tests/sync/sync_test_util.h"

namespace sync_test {
namespace {

using outage_test::Outage;

// Owns one request of the test's and notes that it ended.
class OneRequest : public Brindle::ReplyCollector::Owner {
 public:
  void OnReplyCompleted(Brindle::ReplyCollector* reply) override { ended = true; }
  std::atomic<bool> ended{false};
};

class SyncRecoveryTest : public outage_test::DeadlinesOnRetryClock<SyncTest> {
 protected:
  void AddServices() override {
    SyncTest::AddServices();
    outage_ = std::make_unique<Outage>(&service_);
  }
  void RemoveServices() override {
    outage_.reset();
    SyncTest::RemoveServices();
  }

  void BuildWorld() { PutTwoAlbumsWithAPhotoEach(); }

  Brindle::SyncManager* manager() { return Brindle::SyncManager::GetInstance(); }
  bool RetryWaiting() {
    bool waiting = false;
    RunOn(BrindleThread::WORKER, [&]() { waiting = manager()->retry_waiting(); });
    return waiting;
  }

  // Another request of the program (the album list) goes to the service and
  // gets its answer.
  void AnotherRequestSucceeds() {
    OneRequest owner;
    scoped_refptr<Brindle::ReplyCollector> request;
    ASSERT_TRUE(RunOn(BrindleThread::WORKER, [&]() {
      request = new Brindle::ReplyCollector(&owner);
      request->Start(WSWrapper::GetInstance()->GetAlbums());
    }));
    RunUntil([&]() { return owner.ended.load(); });
    RunOn(BrindleThread::WORKER, [&]() { request = nullptr; });
  }

  // Lets |ms| pass on the test clock while the service cannot be reached,
  // a minute at a time; each minute brings the probe then due.
  void LetTimePass(int64 ms) {
    const int64 end = retry_clock_->now_ms() + ms;
    while (retry_clock_->now_ms() < end) {
      RunUntil([]() { return Brindle::ServiceAnswers::NextProbeWaits(); });
      retry_clock_->Advance(std::min<int64>(60000, end - retry_clock_->now_ms()));
      RunOn(BrindleThread::WORKER, []() {});
    }
    RunUntil([]() { return Brindle::ServiceAnswers::NextProbeWaits(); });
  }
  // The outage ends: the time on the test clock until a sync completes,
  // moved on only to the probes due.
  int64 TimeToComplete() {
    const int completed = hub_.completed;
    outage_->Restore();
    const int64 restored = retry_clock_->now_ms();
    for (;;) {
      RunUntil([&]() {
        return hub_.completed > completed || Brindle::ServiceAnswers::NextProbeWaits();
      });
      if (hub_.completed > completed) break;
      retry_clock_->AdvanceToNext();
      RunOn(BrindleThread::WORKER, []() {});
    }
    return retry_clock_->now_ms() - restored;
  }

  std::unique_ptr<Outage> outage_;
};

// The first sync of a user meets a cut network, or a service that answers
// 500 to everything, for ten minutes: it fails once, is told once, and is not
// tried again while the probe finds the service out (the GUI hears what it
// waits for); within five seconds of the service answering well again it
// fills the cache, without a new log-in. Once completed nothing waits.
TEST_F(SyncRecoveryTest, AFirstSyncComesBackWithinSecondsOfTheService) {
  struct Case {
    const char* name;
    int status;  // 0: the network is cut
    Brindle::WaitReason reason;
  } cases[] = {{"a cut network", 0, Brindle::WaitReason::kNetwork},
               {"a service answering 500", 500, Brindle::WaitReason::kServiceErrors}};
  BuildWorld();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int started = hub_.started;
    const int errors = hub_.errors;
    if (c.status)
      outage_->Refuse(c.status);
    else
      outage_->Cut();
    manager()->Start();
    RunUntilCountIs([&] { return hub_.errors; }, errors + 1);
    RunUntil([]() { return Brindle::ServiceAnswers::ServiceUnreachable(); });
    EXPECT_EQ(c.reason, Brindle::ServiceAnswers::Trouble());
    LetTimePass(10 * 60000);
    Settle();
    EXPECT_EQ(started + 1, hub_.started);
    EXPECT_EQ(errors + 1, hub_.errors);
    EXPECT_FALSE(manager()->running());
    EXPECT_TRUE(RetryWaiting());
    EXPECT_EQ(c.reason, hub_.WaitReasonOf(Brindle::WaitingWork::kSync));

    EXPECT_LE(TimeToComplete(), 5000);
    Settle();
    EXPECT_EQ(started + 2, hub_.started);
    EXPECT_FALSE(RetryWaiting());
    ExpectCacheEqualsService();
    // Once completed nothing waits: no sync runs by itself any more.
    EXPECT_EQ(0u, retry_clock_->pending());
  }
}

// A sync the network or the service's errors broke off starts again as soon
// as any other request gets an answer once the service was found out,
// without waiting out its pause; one the service refused waits its pause,
// whatever else is answered.
TEST_F(SyncRecoveryTest, AnAnswerElsewhereStartsASyncTheNetworkBrokeOff) {
  struct Case {
    const char* name;
    int status;  // 0: cut
    bool starts_at_once;
  };
  const Case cases[] = {
      {"cut", 0, true}, {"busy", 503, true}, {"errors", 500, true}, {"refused", 400, false}};
  BuildWorld();
  int completed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t waits = hub_.sync_waits.size();
    if (c.status)
      outage_->Refuse(c.status);
    else
      outage_->Cut();
    manager()->Start();
    RunUntilCountIs([&] { return hub_.sync_waits.size(); }, waits + 1);
    // The probe of the service found it out.
    if (c.starts_at_once) RunUntil([]() { return Brindle::ServiceAnswers::ServiceUnreachable(); });
    outage_->Restore();
    const int64 now = retry_clock_->now_ms();

    AnotherRequestSucceeds();
    if (!c.starts_at_once) {
      Settle();
      EXPECT_EQ(completed, hub_.completed);
      // (A retry of the case before, dropped when its sync completed, may
      // still wait on the clock: it runs nothing.)
      retry_clock_->RunAll();
    }
    RunUntilCountIs([&] { return hub_.completed; }, completed + 1);
    ++completed;
    Settle();
    EXPECT_EQ(c.starts_at_once, retry_clock_->now_ms() == now);
    ExpectCacheEqualsService();
  }
}

// A sync the service keeps refusing (not the network, not its errors) is
// started again after pauses that grow past a minute, and the GUI hears of
// the failure once, not at every try. A Start (the user's) runs it at once,
// and its failure is told again; once the service answers, the sync
// completes.
TEST_F(SyncRecoveryTest, ASyncTheServiceKeepsFailingBacksOffFurtherAndIsToldOnce) {
  BuildWorld();
  outage_->Refuse(400);
  manager()->Start();
  const size_t kFailures = 9;
  for (size_t failed = 1; failed <= kFailures; ++failed) {
    SCOPED_TRACE(failed);
    RunUntilCountIs([&] { return hub_.sync_waits.size(); }, failed);
    if (failed < kFailures) {
      ASSERT_EQ(1, retry_clock_->AdvanceToNext());
    }
  }
  Settle();
  EXPECT_EQ(static_cast<int>(kFailures), hub_.started);
  EXPECT_EQ(1, hub_.errors);
  EXPECT_EQ(0, hub_.completed);
  // Each pause about twice the one before, past a minute: 128 s and 256 s
  // (spread by up to a fifth) for the eighth and ninth failures.
  EXPECT_GE(hub_.sync_waits[7], 128000 * 8 / 10);
  EXPECT_GE(hub_.sync_waits[8], 256000 * 8 / 10);
  for (size_t i = 1; i < hub_.sync_waits.size(); ++i)
    EXPECT_GT(hub_.sync_waits[i], hub_.sync_waits[i - 1]) << i;

  // The user starts it: it runs at once, without waiting out the pause, and
  // its failure is told.
  const int64 now = retry_clock_->now_ms();
  manager()->Start();
  RunUntilCountIs([&] { return hub_.sync_waits.size(); }, kFailures + 1);
  Settle();
  EXPECT_EQ(now, retry_clock_->now_ms());
  EXPECT_EQ(static_cast<int>(kFailures) + 1, hub_.started);
  EXPECT_EQ(2, hub_.errors);

  outage_->Restore();
  manager()->Start();
  RunUntilCountIs([&] { return hub_.completed; }, 1);
  Settle();
  EXPECT_FALSE(RetryWaiting());
  ExpectCacheEqualsService();
}

// A Start while a retry waits starts at once and the waiting retry is
// dropped; shut-down drops a waiting retry too.
TEST_F(SyncRecoveryTest, AStartOrTheEndDropsTheWaitingRetry) {
  BuildWorld();
  outage_->Refuse(503);
  manager()->Start();
  RunUntilCountIs([&] { return hub_.sync_waits.size(); }, 1);
  outage_->Restore();
  manager()->Start();
  RunUntilCountIs([&] { return hub_.completed; }, 1);
  Settle();
  EXPECT_FALSE(RetryWaiting());
  // The retry's time comes: nothing starts.
  retry_clock_->RunAll();
  Settle();
  EXPECT_EQ(2, hub_.started);

  outage_->Refuse(503);
  manager()->Start();
  RunUntilCountIs([&] { return hub_.sync_waits.size(); }, 2);
  EXPECT_TRUE(RetryWaiting());
  manager()->Final();
  EXPECT_FALSE(RetryWaiting());
  retry_clock_->RunAll();
  Settle();
  EXPECT_EQ(3, hub_.started);
}

// A user's action that needs fresh data (an album page opened) runs a sync
// that waits for its retry at once, however far its pause; when no sync
// waits it starts none.
TEST_F(SyncRecoveryTest, AUserActionRunsAWaitingSyncAtOnce) {
  BuildWorld();
  outage_->Refuse(400);
  manager()->Start();
  for (size_t failed = 1; failed <= 8; ++failed) {
    RunUntilCountIs([&] { return hub_.sync_waits.size(); }, failed);
    if (failed < 8) {
      ASSERT_EQ(1, retry_clock_->AdvanceToNext());
    }
  }
  Settle();
  // The next round is minutes away.
  EXPECT_GE(hub_.sync_waits.back(), 60000);
  outage_->Restore();
  const int64 now = retry_clock_->now_ms();
  manager()->RunWaiting();
  RunUntilCountIs([&] { return hub_.completed; }, 1);
  Settle();
  EXPECT_EQ(now, retry_clock_->now_ms());
  EXPECT_EQ(9, hub_.started);
  ExpectCacheEqualsService();

  // Nothing waits: the action starts nothing.
  manager()->RunWaiting();
  RunOn(BrindleThread::WORKER, []() {});
  Settle();
  EXPECT_EQ(9, hub_.started);
  EXPECT_FALSE(manager()->running());
}

}  // namespace
}  // namespace sync_test

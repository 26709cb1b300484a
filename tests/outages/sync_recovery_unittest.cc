// The synchronisation comes back by itself after an outage: a failed run is
// started again after a growing pause, or at once when the service answers
// another request, and the GUI hears that it waits.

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

class SyncRecoveryTest : public SyncTest {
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

  std::unique_ptr<Outage> outage_;
};

// The first sync of a user meets a cut network at its first replies: it
// fails, waits about a second, fails again, waits about two; once the
// network is back its next try fills the cache, without a new log-in.
TEST_F(SyncRecoveryTest, ACutFirstSyncComesBackWithTheNetwork) {
  BuildWorld();
  outage_->Cut();
  manager()->Start();
  RunUntil([&]() { return hub_.sync_waits.size() == 1; });
  Settle();
  EXPECT_EQ(1, hub_.errors);
  EXPECT_EQ(0, hub_.completed);
  EXPECT_FALSE(manager()->running());
  EXPECT_TRUE(RetryWaiting());
  EXPECT_TRUE(CachedAlbums()->collection().empty());

  // Still cut: the next try fails too, and waits longer.
  ASSERT_EQ(1, retry_clock_->AdvanceToNext());
  RunUntil([&]() { return hub_.sync_waits.size() == 2; });
  EXPECT_EQ(2, hub_.started);
  EXPECT_EQ(2, hub_.errors);
  ASSERT_EQ(2u, hub_.sync_waits.size());
  EXPECT_GE(hub_.sync_waits[0], 800);
  EXPECT_LE(hub_.sync_waits[0], 1200);
  EXPECT_GE(hub_.sync_waits[1], 1600);
  EXPECT_LE(hub_.sync_waits[1], 2400);

  outage_->Restore();
  ASSERT_EQ(1, retry_clock_->AdvanceToNext());
  RunUntil([&]() { return hub_.completed == 1; });
  Settle();
  EXPECT_EQ(3, hub_.started);
  EXPECT_EQ(2, hub_.errors);
  EXPECT_FALSE(RetryWaiting());
  ExpectCacheEqualsService();

  // Once completed nothing waits: no sync runs by itself any more.
  EXPECT_EQ(0u, retry_clock_->pending());
}

// A sync the network broke off starts again as soon as any other request
// gets an answer once the network was found cut, without waiting out its
// pause; one the service refused as busy waits its pause, whatever else is
// answered.
TEST_F(SyncRecoveryTest, AnAnswerElsewhereStartsASyncTheNetworkBrokeOff) {
  struct Case {
    const char* name;
    bool cut;  // else refused with 503
    bool starts_at_once;
  };
  const Case cases[] = {{"cut", true, true}, {"busy", false, false}};
  BuildWorld();
  int completed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t waits = hub_.sync_waits.size();
    if (c.cut)
      outage_->Cut();
    else
      outage_->Refuse(503);
    manager()->Start();
    RunUntil([&]() { return hub_.sync_waits.size() == waits + 1; });
    // The probe of the service found the network cut.
    if (c.cut) RunUntil([]() { return Brindle::ServiceAnswers::ServiceUnreachable(); });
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
    RunUntil([&]() { return hub_.completed == completed + 1; });
    ++completed;
    Settle();
    EXPECT_EQ(c.starts_at_once, retry_clock_->now_ms() == now);
    ExpectCacheEqualsService();
  }
}

// A sync the service itself keeps failing (not the network) is started again
// after pauses that grow past a network cut's cap of a minute, and the GUI
// hears of the failure once, not at every try. A Start (the user's) runs it
// at once, and its failure is told again; once the service answers, the sync
// completes.
TEST_F(SyncRecoveryTest, ASyncTheServiceKeepsFailingBacksOffFurtherAndIsToldOnce) {
  BuildWorld();
  outage_->Refuse(500);
  manager()->Start();
  const size_t kFailures = 9;
  for (size_t failed = 1; failed <= kFailures; ++failed) {
    SCOPED_TRACE(failed);
    RunUntil([&]() { return hub_.sync_waits.size() == failed; });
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
  RunUntil([&]() { return hub_.sync_waits.size() == kFailures + 1; });
  Settle();
  EXPECT_EQ(now, retry_clock_->now_ms());
  EXPECT_EQ(static_cast<int>(kFailures) + 1, hub_.started);
  EXPECT_EQ(2, hub_.errors);

  outage_->Restore();
  manager()->Start();
  RunUntil([&]() { return hub_.completed == 1; });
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
  RunUntil([&]() { return hub_.sync_waits.size() == 1; });
  outage_->Restore();
  manager()->Start();
  RunUntil([&]() { return hub_.completed == 1; });
  Settle();
  EXPECT_FALSE(RetryWaiting());
  // The retry's time comes: nothing starts.
  retry_clock_->RunAll();
  Settle();
  EXPECT_EQ(2, hub_.started);

  outage_->Refuse(503);
  manager()->Start();
  RunUntil([&]() { return hub_.sync_waits.size() == 2; });
  EXPECT_TRUE(RetryWaiting());
  manager()->Final();
  EXPECT_FALSE(RetryWaiting());
  retry_clock_->RunAll();
  Settle();
  EXPECT_EQ(3, hub_.started);
}

}  // namespace
}  // namespace sync_test

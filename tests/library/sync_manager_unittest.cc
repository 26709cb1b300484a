// The sync manager: one run at a time, its notices, and the shut-down step.

#include <atomic>

#include <gtest/gtest.h>

#include "core/sync/sync_manager.h"
#include "tests/library/library_test_util.h"

namespace library_test {
namespace {

class SyncManagerTest : public LibraryTest {
 protected:
  Brindle::SyncManager* manager() { return Brindle::SyncManager::GetInstance(); }
};

TEST_F(SyncManagerTest, OneRunAtATimeUntilItCompletes) {
  // The fake has no synchronisation paths: the run fails.
  manager()->Start();
  manager()->Start();
  RunUntil([&] { return hub_.errors >= 1; });
  Settle();
  EXPECT_EQ(1, hub_.started);
  // The run ended with its failure (reported once) and cleared the mark.
  EXPECT_EQ(1, hub_.errors);
  EXPECT_FALSE(manager()->running());

  // The next Start starts a new run.
  manager()->Start();
  RunUntil([&] { return hub_.started == 2; });
  RunUntil([&] { return hub_.errors >= 2; });
}

TEST_F(SyncManagerTest, FinalWaitsForTheWorkerQueue) {
  std::atomic<bool> ran(false);
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [&ran]() { ran = true; });
  manager()->Final();
  EXPECT_TRUE(ran.load());
}

TEST_F(SyncManagerTest, FinalWithoutAWorkerThreadReturnsAtOnce) {
  DataManagerContext::Shutdown();
  Brindle::SyncManager manager{Brindle::SyncParts()};
  manager.Final();
  manager.Start();  // nothing to post to: stays idle
  EXPECT_FALSE(manager.running());
}

}  // namespace
}  // namespace library_test

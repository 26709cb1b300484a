// What the cache tells the user goes through the sink it is given: the
// hub's sink posts each notice to that hub on the UI thread.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "core/cache/cache_manager.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "gtest/gtest.h"
#include "tests/common/cache_fixture.h"

namespace {

class NoticeObserver : public Brindle::DataEventObserver {
 public:
  void OnCacheNotice(const scoped_refptr<cache::CacheNotice>& notice) override {
    kinds.push_back(notice->kind);
  }
  std::vector<cache::CacheNotice::Kind> kinds;
};

// A UI loop on the test thread and the DB thread; the folder of one user
// whose photo database is damaged, so that the cache tells the user once it
// opens it.
class CacheNoticesTest : public cache_fixture::CacheManagerFixture {
 protected:
  CacheNoticesTest() : cache_fixture::CacheManagerFixture("cachenotices_") {}

  void SetUp() override {
    loop_.reset(new MessageLoop(MessageLoop::TYPE_UI));
    ui_thread_.reset(new BrindleThread(BrindleThread::UI, loop_.get()));
    cache_fixture::CacheManagerFixture::SetUp();
    DeleteManager();
    std::ofstream(dir_ / "photo.db", std::ios::binary) << std::string(64 * 1024, '\0');
    NewManager();
  }
  void TearDown() override {
    cache_fixture::CacheManagerFixture::TearDown();
    ui_thread_.reset();
    loop_.reset();
  }

  // Opens the damaged database (it is set aside, a notice told) and runs
  // what was posted to the UI thread.
  void OpenTheCache() {
    OnDB([this] { EXPECT_TRUE(manager_->EnsureDB()); });
    loop_->RunAllPending();
  }

  std::unique_ptr<MessageLoop> loop_;
  std::unique_ptr<BrindleThread> ui_thread_;
};

TEST_F(CacheNoticesTest, NoticesReachTheHubTheCacheIsGivenAndNoOther) {
  Brindle::EventNotification given, other;
  NoticeObserver heard, heard_elsewhere;
  given.AddObserver(&heard);
  other.AddObserver(&heard_elsewhere);
  manager_->SetNoticeSink(cache::CacheManager::NoticesTo(&given));

  OpenTheCache();
  EXPECT_EQ(std::vector<cache::CacheNotice::Kind>{cache::CacheNotice::kDatabaseSetAside},
            heard.kinds);
  EXPECT_TRUE(heard_elsewhere.kinds.empty());
  given.RemoveObserver(&heard);
  other.RemoveObserver(&heard_elsewhere);
}

}  // namespace

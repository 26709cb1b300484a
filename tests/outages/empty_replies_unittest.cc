// Replies that say "200" and carry nothing a request can read: no message,
// no body. A synchronisation that meets one fails and waits to start again,
// as for any reply it cannot read, instead of waiting for the message for
// good.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "core/sync/sync_manager.h"
#include "tests/outages/outage.h"
#include "tests/sync/sync_test_util.h"

namespace sync_test {
namespace {

class EmptyReplyTest : public outage_test::DeadlinesOnRetryClock<SyncTest> {
 protected:
  void AddServices() override {
    SyncTest::AddServices();
    service_.SetInterceptor([this](const fake::FakeRequest& request, const fake::Handler& next) {
      const std::string hit = hit_path_.Get();
      if (!hit.empty() && request.path.rfind(hit, 0) == 0) {
        ++hits_;
        return fake::FakeResponse::Text(200, std::string());
      }
      return next(request);
    });
  }
  void RemoveServices() override {
    service_.SetInterceptor(fake::Interceptor());
    SyncTest::RemoveServices();
  }

  void BuildWorld() {
    PutTwoAlbumsWithAPhotoEach();
    world_.SetContacts(kUserId, {MakeContact(7, "li@z.com")});
  }

  // The path (a prefix) answered empty; "" lets everything through.
  class HitPath {
   public:
    void Set(const std::string& path) {
      std::lock_guard<std::mutex> lock(mutex_);
      path_ = path;
    }
    std::string Get() {
      std::lock_guard<std::mutex> lock(mutex_);
      return path_;
    }

   private:
    std::mutex mutex_;
    std::string path_;
  };

  HitPath hit_path_;
  std::atomic<int> hits_{0};
};

// Whichever of its requests is answered empty, the run fails once, nothing
// stays running, a retry waits; with the service answering again the retry
// brings the cache in line.
TEST_F(EmptyReplyTest, ASyncAnsweredEmptyFailsAndComesBack) {
  const char* paths[] = {"albums", "photos", "album/photos", "users/default/contacts"};
  BuildWorld();
  int completed = 0;
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    // Something new each round, so that every request is made.
    world_.PutPhoto(kUserId, MakePhoto(100 + completed, 200 + completed), {IdBytes(1)});
    world_.PutAlbum(kUserId, MakeAlbum(1, "旅行", Protobuf::NONE, 300 + completed));
    const int errors = hub_.errors;
    hits_ = 0;
    hit_path_.Set(path);
    Brindle::SyncManager::GetInstance()->Start();
    RunUntilCountIs([&] { return hub_.errors; }, errors + 1);
    Settle();
    EXPECT_LE(1, hits_.load());
    EXPECT_EQ(completed, hub_.completed);
    EXPECT_FALSE(Brindle::SyncManager::GetInstance()->running());
    RunUntil([]() { return !Brindle::ServiceAnswers::ProbeOnItsWay(); });
    ASSERT_EQ(1u, retry_clock_->pending());

    hit_path_.Set("");
    retry_clock_->AdvanceToNext();
    RunUntilCountIs([&] { return hub_.completed; }, completed + 1);
    ++completed;
    Settle();
    ExpectCacheEqualsService();
  }
}

}  // namespace
}  // namespace sync_test

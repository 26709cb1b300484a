// Event synchronisation: an event run fed with the service's and the cache's
// event lists brings the cached events in line with the service, keeps an
// event that still holds photos waiting for upload, and hands over to an
// album run at its end.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sync/sync_events.h"
#include "tests/sync/sync_test_util.h"

namespace sync_test {
namespace {

class SyncEventsTest : public SyncTest {
 protected:
  // Stores an event with its photos in the cache, as an import would.
  void CacheEvent(int64 n, const std::vector<int64>& photos, int64 last_modify) {
    scoped_refptr<Protobuf::Collection> event(new Protobuf::Collection(
        MakeAlbum(n, "事件" + std::to_string(n), Protobuf::EVENT, last_modify)));
    cache()->AppendCollection(event, nullptr);
    for (int64 photo : photos) {
      cache()->UpdatePhoto(new Protobuf::Photo(MakePhoto(photo, 1)));
      cache()->AppendPhotoToCollection(Id(n), Id(photo), nullptr);
    }
    cached_events_.push_back(*event);
  }

  // Runs an event run over the given service list and the cached events; waits
  // for the album run it hands over to.
  void RunEvents(const std::vector<Protobuf::Collection>& service_events,
                 const std::set<int64>& not_uploaded = {}) {
    scoped_refptr<Protobuf::CollectionList> server(new Protobuf::CollectionList);
    for (const auto& event : service_events) *server->add_collection() = event;
    scoped_refptr<Protobuf::CollectionList> cached(new Protobuf::CollectionList);
    for (const auto& event : cached_events_) *cached->add_collection() = event;
    int completed = hub_.completed;
    ASSERT_TRUE(RunOn(BrindleThread::WORKER, [&]() {
      Brindle::SyncManager* manager = Brindle::SyncManager::GetInstance();
      run_.reset(new Brindle::SyncEvents(
          manager,
          [not_uploaded](const UniqueID& id) {
            for (int64 n : not_uploaded)
              if (Id(n) == id) return true;
            return false;
          },
          manager->parts()));
      run_->Start();
      run_->OnGetServerEventList(server);
      run_->OnGetCachedEventList(cached);
      run_->OnGetChangedPhotoList(new Protobuf::PhotoList);
    }));
    RunUntil([&] { return hub_.completed > completed || hub_.errors > 0; });
    Settle();
    EXPECT_EQ(0, hub_.errors);
    bool ended = false;
    RunOn(BrindleThread::WORKER, [&]() {
      ended = run_->ended();
      run_.reset();
    });
    EXPECT_TRUE(ended);
  }

  std::vector<Protobuf::Collection> cached_events_;
  std::unique_ptr<Brindle::SyncEvents> run_;
};

TEST_F(SyncEventsTest, NewEventIsFetchedWithItsPhotos) {
  Protobuf::Collection event = MakeAlbum(80, "生日", Protobuf::EVENT, 10, "ev/80");
  world_.PutPhoto(kUserId, MakePhoto(81, 5));
  world_.PutPhoto(kUserId, MakePhoto(82, 6));
  world_.PutEvent(kUserId, event, {IdBytes(82), IdBytes(81)});
  RunEvents({event});

  std::vector<std::string> photos = CachedPhotoIds(Id(80));
  EXPECT_EQ((std::set<std::string>{IdBytes(81), IdBytes(82)}),
            std::set<std::string>(photos.begin(), photos.end()));
  scoped_refptr<Protobuf::Collection> cached = CachedAlbum(Id(80));
  ASSERT_TRUE(cached.get());
  EXPECT_EQ("生日", cached->name());
  EXPECT_EQ(2u, CachedPhotos({IdBytes(81), IdBytes(82)}).size());

  // The event's photo ids were asked with its path, the missing records in
  // one metadata request with an empty path.
  std::vector<fake::FakeRequest> ids =
      service_.RequestsFor("event/photoIds/" + Id(80).ToHexString());
  ASSERT_EQ(1u, ids.size());
  EXPECT_EQ("ev/80", ids[0].Query("path"));
  std::vector<fake::FakeRequest> metadata = service_.RequestsFor("photo/metadata");
  ASSERT_EQ(1u, metadata.size());
  EXPECT_EQ("", metadata[0].Query("path"));
  // The GUI heard of both records (the album run that follows may add more).
  EXPECT_GE(hub_.Count("photo " + Id(81).ToHexString()), 1);
  EXPECT_GE(hub_.Count("photo " + Id(82).ToHexString()), 1);
}

TEST_F(SyncEventsTest, EventGoneFromTheService) {
  // Event 70 still holds photo 71, which waits for upload; event 75 holds
  // nothing of the kind.
  CacheEvent(70, {71, 72}, 3);
  CacheEvent(75, {76}, 3);
  Settle();
  RunEvents({}, {71});

  // Event 70 stays as a local-only event with the photo to upload.
  scoped_refptr<Protobuf::Collection> kept = CachedAlbum(Id(70));
  ASSERT_TRUE(kept.get());
  EXPECT_TRUE(kept->GetExtension(Protobuf::CollectionExtend::not_upload));
  EXPECT_EQ((std::vector<std::string>{IdBytes(71)}), CachedPhotoIds(Id(70)));

  // Event 75 is gone with its photo.
  EXPECT_FALSE(CachedAlbum(Id(75)).get());
  EXPECT_TRUE(CachedPhotoIds(Id(75)).empty());
  EXPECT_EQ(0u, CachedPhotos({IdBytes(76)}).size());
  // Nothing was asked of the service for events gone from it.
  EXPECT_TRUE(service_.RequestsFor("photo/metadata").empty());
}

TEST_F(SyncEventsTest, ChangedEventFollowsTheService) {
  CacheEvent(90, {91, 92}, 3);
  Settle();
  Protobuf::Collection event = MakeAlbum(90, "事件90", Protobuf::EVENT, 4);
  world_.PutPhoto(kUserId, MakePhoto(91, 1));
  world_.PutPhoto(kUserId, MakePhoto(93, 7));
  world_.PutEvent(kUserId, event, {IdBytes(93), IdBytes(91)});
  RunEvents({event});

  std::vector<std::string> photos = CachedPhotoIds(Id(90));
  EXPECT_EQ((std::set<std::string>{IdBytes(91), IdBytes(93)}),
            std::set<std::string>(photos.begin(), photos.end()));
  EXPECT_EQ(1u, CachedPhotos({IdBytes(93)}).size());
  EXPECT_EQ(4, CachedAlbum(Id(90))->last_modify());
}

TEST_F(SyncEventsTest, AFailedRequestEndsTheRun) {
  Protobuf::Collection event = MakeAlbum(80, "生日", Protobuf::EVENT, 10);
  world_.PutEvent(kUserId, event, {});
  sync_service_->Fail(fake::SyncService::Request::kEventPhotos);
  scoped_refptr<Protobuf::CollectionList> server(new Protobuf::CollectionList);
  *server->add_collection() = event;
  ASSERT_TRUE(RunOn(BrindleThread::WORKER, [&]() {
    Brindle::SyncManager* manager = Brindle::SyncManager::GetInstance();
    run_.reset(new Brindle::SyncEvents(manager, manager->parts()));
    run_->Start();
    run_->OnGetServerEventList(server);
    run_->OnGetCachedEventList(new Protobuf::CollectionList);
    run_->OnGetChangedPhotoList(new Protobuf::PhotoList);
  }));
  RunUntil([&] { return hub_.errors == 1; });
  Settle();
  EXPECT_EQ(1, hub_.errors);
  EXPECT_EQ(0, hub_.completed);
  RunOn(BrindleThread::WORKER, [&]() {
    EXPECT_TRUE(run_->ended());
    run_.reset();
  });
}

TEST_F(SyncEventsTest, StopDropsEverything) {
  Protobuf::Collection event = MakeAlbum(80, "生日", Protobuf::EVENT, 10);
  world_.PutEvent(kUserId, event, {});
  sync_service_->Delay(fake::SyncService::Request::kEventPhotos, 5000);
  scoped_refptr<Protobuf::CollectionList> server(new Protobuf::CollectionList);
  *server->add_collection() = event;
  ASSERT_TRUE(RunOn(BrindleThread::WORKER, [&]() {
    Brindle::SyncManager* manager = Brindle::SyncManager::GetInstance();
    run_.reset(new Brindle::SyncEvents(manager, manager->parts()));
    run_->Start();
    run_->OnGetServerEventList(server);
    run_->OnGetCachedEventList(new Protobuf::CollectionList);
    run_->OnGetChangedPhotoList(new Protobuf::PhotoList);
  }));
  ASSERT_TRUE(service_.WaitForRequestCount(1));
  RunOn(BrindleThread::WORKER, [&]() {
    run_->Stop();
    EXPECT_TRUE(run_->ended());
    run_.reset();
  });
  Settle();
  EXPECT_EQ(0, hub_.errors);
  EXPECT_EQ(0, hub_.completed);
  EXPECT_FALSE(CachedAlbum(Id(80)).get());
}

}  // namespace
}  // namespace sync_test

// Album synchronisation against the loopback fake service: a first run fills
// an empty cache, later runs follow the service's changes, failures end a run
// and a later run succeeds, held notifications reach the GUI.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_util.h"
#include "tests/sync/sync_test_util.h"

namespace sync_test {
namespace {

using fake::FakeUserWorld;
using fake::SyncService;

class SyncAlbumsTest : public SyncTest {
 protected:
  // The service's world before any change: two own albums (one shared out),
  // one album shared with the user, five contacts' worth of photos.
  void BuildWorld() {
    world_.PutAlbum(kUserId, MakeAlbum(1, "旅行", Protobuf::LINKED_OUT, 100));
    world_.PutAlbum(kUserId, MakeAlbum(2, "家庭", Protobuf::NONE, 100));
    world_.PutAlbum(kUserId, MakeAlbum(3, "朋友的相册", Protobuf::LINKED_IN, 100, "share/3"));
    world_.PutPhoto(kUserId, MakePhoto(11, 10), {IdBytes(1), IdBytes(2)});
    world_.PutPhoto(kUserId, MakePhoto(12, 20), {IdBytes(1)});
    world_.PutPhoto(kUserId, MakePhoto(21, 30), {IdBytes(2)});
    world_.PutPhoto(kUserId, MakePhoto(22, 40), {IdBytes(2)});
    world_.PutPhoto(kUserId, MakePhoto(31, 35), {IdBytes(3)});
    world_.PutPhoto(kUserId, MakePhoto(32, 45), {IdBytes(3)});
    world_.SetSharers(kUserId, IdBytes(1), {MakeUser(7, "a@x.com"), MakeUser(8, "b@x.com")});
    world_.SetContacts(kUserId, {MakeContact(7, "a@x.com"), MakeContact(8, "B@X.com")});
  }

  // Changes an album on the service the way the service does: a new
  // last_modify with every change.
  void TouchAlbum(int64 album, const std::function<void(Protobuf::Collection*)>& change) {
    world_.With(kUserId, [&](FakeUserWorld* world) {
      fake::FakeCollection* entry = world->FindAlbum(IdBytes(album));
      ASSERT_TRUE(entry);
      change(&entry->collection);
      entry->collection.set_last_modify(entry->collection.last_modify() + 1);
    });
  }

  std::string Hex(int64 n) { return Id(n).ToHexString(); }
};

TEST_F(SyncAlbumsTest, FirstSyncFillsAnEmptyCache) {
  BuildWorld();
  // The shared-out album's sharers answer only once the GUI has heard of the
  // album, so its share count comes in a notice of its own.
  sync_service_->Hold(SyncService::Request::kSharers);
  sync_manager()->Start();
  RunUntil([&] { return hub_.Count("added " + Hex(1)) == 1; });
  sync_service_->Release(SyncService::Request::kSharers);
  RunUntil([&] { return hub_.completed == 1 || hub_.errors > 0; });
  Settle();
  EXPECT_EQ(1, hub_.started);
  EXPECT_EQ(1, hub_.completed);
  EXPECT_EQ(0, hub_.errors);
  EXPECT_FALSE(sync_manager()->running());
  ExpectCacheEqualsService();

  // Both passes asked for the changes since 0 and stored the newest change.
  std::vector<fake::FakeRequest> changed = service_.RequestsFor("photos/");
  ASSERT_EQ(2u, changed.size());
  EXPECT_EQ("0", changed[0].Query("sincedate"));
  EXPECT_EQ("", changed[0].Query("isExternal"));
  EXPECT_EQ("0", changed[1].Query("sincedate"));
  EXPECT_EQ("1", changed[1].Query("isExternal"));
  EXPECT_EQ(40, CachedTimestamp(false));
  EXPECT_EQ(45, CachedTimestamp(true));

  // The contacts were asked for the signed-in user.
  ASSERT_EQ(1, sync_service_->count(SyncService::Request::kContacts));
  EXPECT_EQ("42", service_.RequestsFor("users/default/contacts")[0].Query("ownerId"));

  // The GUI heard of every album and every photo pair; the shared-out
  // album's share count reached it alone, after the album.
  EXPECT_EQ(3, hub_.Count("added "));
  EXPECT_EQ(7, hub_.Count("photos+ "));
  EXPECT_EQ(0, hub_.Count("photos- "));
  EXPECT_EQ(1, hub_.contact_lists);
  ASSERT_EQ(1u, hub_.shared_counts.count(Id(1)));
  EXPECT_EQ(2, hub_.shared_counts[Id(1)]);
  EXPECT_LT(std::find(hub_.events.begin(), hub_.events.end(), "added " + Hex(1)),
            std::find(hub_.events.begin(), hub_.events.end(), "shared " + Hex(1)));
  for (const auto& album : hub_.added_albums) {
    if (album->id() == IdBytes(1)) {
      EXPECT_FALSE(album->HasExtension(Protobuf::CollectionExtend::shared_count));
    }
  }
  // Photo records came with the changed photos (all of them are newer than
  // 0), so no album needed a metadata request.
  EXPECT_EQ(0, sync_service_->count(SyncService::Request::kMetadata));
  // The shared-in album's photos were asked with its share path.
  for (const auto& request : service_.RequestsFor("album/photos/" + Hex(3)))
    EXPECT_EQ("share/3", request.Query("path"));
  // The album run is over: every notification sits before "completed".
  EXPECT_EQ("completed", hub_.events.back());
}

// Each row changes the service, then a sync must leave the cache equal to the
// service again. The rows build on each other, in order.
TEST_F(SyncAlbumsTest, LaterSyncsFollowTheService) {
  BuildWorld();
  Sync();
  ASSERT_EQ(1, hub_.completed);
  ExpectCacheEqualsService();

  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> expected;  // notifications heard (prefixes)
    std::vector<std::string> unexpected;
    // The sharers answer only once the GUI has heard of album 1's change.
    bool sharers_after_album = false;
  };
  const std::vector<Case> cases = {
      {"album renamed",
       [&] { TouchAlbum(1, [](Protobuf::Collection* c) { c->set_name("旅行 2012"); }); },
       {"changed " + Hex(1)},
       {"photos+", "photos-", "added", "deleted"}},
      {"photo added",
       [&] {
         world_.PutPhoto(kUserId, MakePhoto(23, 60), {IdBytes(2)});
         TouchAlbum(2, [](Protobuf::Collection*) {});
       },
       {"changed " + Hex(2), "photos+ " + Hex(2) + " " + Hex(23), "photo " + Hex(23)},
       {"photos-"}},
      {"photo removed",
       [&] {
         world_.RemovePhotoFromAlbum(kUserId, IdBytes(1), IdBytes(12));
         TouchAlbum(1, [](Protobuf::Collection*) {});
       },
       {"photos- " + Hex(1) + " " + Hex(12)},
       {"photos+"}},
      {"photo changed",
       [&] {
         world_.With(kUserId, [](FakeUserWorld* world) {
           world->photos[IdBytes(21)].set_name("renamed.jpg");
           world->photos[IdBytes(21)].set_lastmodify(70);
         });
       },
       {"photo " + Hex(21)},
       {"changed", "photos+", "photos-"}},
      {"share list changed",
       [&] {
         world_.SetSharers(
             kUserId, IdBytes(1),
             {MakeUser(7, "a@x.com"), MakeUser(8, "b@x.com"), MakeUser(9, "c@x.com")});
         TouchAlbum(1, [](Protobuf::Collection*) {});
       },
       {"changed " + Hex(1), "shared " + Hex(1)},
       {"photos+", "photos-"},
       true},
      {"album deleted",
       [&] { world_.RemoveAlbum(kUserId, IdBytes(2)); },
       {"deleted " + Hex(2)},
       {"photos-", "photos+"}},
      {"album added",
       [&] {
         world_.PutAlbum(kUserId, MakeAlbum(4, "新相册", Protobuf::NONE, 300));
         world_.PutPhoto(kUserId, MakePhoto(41, 80), {IdBytes(4)});
         // An old photo the cache has forgotten: fetched by its metadata.
         world_.PutPhoto(kUserId, MakePhoto(42, 5), {IdBytes(4)});
       },
       {"added " + Hex(4), "photos+ " + Hex(4) + " " + Hex(41), "photos+ " + Hex(4) + " " + Hex(42),
        "photo " + Hex(42)},
       {"photos-"}},
      {"shared album changed",
       [&] {
         world_.PutPhoto(kUserId, MakePhoto(33, 90), {IdBytes(3)});
         TouchAlbum(3, [](Protobuf::Collection*) {});
       },
       {"changed " + Hex(3), "photos+ " + Hex(3) + " " + Hex(33)},
       {"photos-"}},
      {"shared album withdrawn",
       [&] { world_.RemoveAlbum(kUserId, IdBytes(3)); },
       {"deleted " + Hex(3)},
       {"photos-", "photos+"}},
      {"contacts changed",
       [&] {
         world_.SetContacts(kUserId, {MakeContact(7, "a@x.com"), MakeContact(9, "c@x.com")});
       },
       {"contacts"},
       {"changed", "added", "deleted"}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    hub_.events.clear();
    int errors = hub_.errors;
    if (c.sharers_after_album) {
      const int completed = hub_.completed;
      sync_service_->Hold(SyncService::Request::kSharers);
      sync_manager()->Start();
      RunUntil([&] { return hub_.Count("changed " + Hex(1)) == 1; });
      sync_service_->Release(SyncService::Request::kSharers);
      RunUntil([&] { return hub_.completed > completed || hub_.errors > errors; });
      Settle();
    } else {
      Sync();
    }
    EXPECT_EQ(errors, hub_.errors);
    EXPECT_EQ("completed", hub_.events.back());
    ExpectCacheEqualsService();
    for (const std::string& prefix : c.expected) EXPECT_GE(hub_.Count(prefix), 1) << prefix;
    for (const std::string& prefix : c.unexpected) EXPECT_EQ(0, hub_.Count(prefix)) << prefix;
  }

  // The share count of the changed share list reached the GUI (no later row
  // touches album 1).
  ASSERT_EQ(1u, hub_.shared_counts.count(Id(1)));
  EXPECT_EQ(3, hub_.shared_counts[Id(1)]);
}

TEST_F(SyncAlbumsTest, NothingChangesWhenNothingChanged) {
  BuildWorld();
  Sync();
  ASSERT_EQ(1, hub_.completed);
  int album_photos = sync_service_->count(SyncService::Request::kAlbumPhotos);
  int sharers = sync_service_->count(SyncService::Request::kSharers);
  int metadata = sync_service_->count(SyncService::Request::kMetadata);
  int64 own = CachedTimestamp(false), shared = CachedTimestamp(true);

  hub_.events.clear();
  Sync();
  EXPECT_EQ(2, hub_.completed);
  // Only the run's own notices and the contact list.
  EXPECT_EQ((std::vector<std::string>{"started", "contacts", "completed"}), hub_.events);
  EXPECT_EQ(album_photos, sync_service_->count(SyncService::Request::kAlbumPhotos));
  EXPECT_EQ(sharers, sync_service_->count(SyncService::Request::kSharers));
  EXPECT_EQ(metadata, sync_service_->count(SyncService::Request::kMetadata));
  // The changed photos were asked since the stored times, which stay.
  std::vector<fake::FakeRequest> changed = service_.RequestsFor("photos/");
  ASSERT_EQ(4u, changed.size());
  EXPECT_EQ(std::to_string(own), changed[2].Query("sincedate"));
  EXPECT_EQ(std::to_string(shared), changed[3].Query("sincedate"));
  EXPECT_EQ(own, CachedTimestamp(false));
  EXPECT_EQ(shared, CachedTimestamp(true));
  ExpectCacheEqualsService();
}

TEST_F(SyncAlbumsTest, LocalOnlyAndOtherPassAlbumsAreLeftAlone) {
  BuildWorld();
  // A local-only album (still to be created on the service) with a photo.
  scoped_refptr<Protobuf::Collection> local(
      new Protobuf::Collection(MakeAlbum(50, "本地", Protobuf::NONE, 1)));
  local->SetExtension(Protobuf::CollectionExtend::not_upload, true);
  cache()->AppendCollection(local, nullptr);
  Sync();
  ASSERT_EQ(1, hub_.completed);
  EXPECT_EQ(0, hub_.Count("deleted"));
  scoped_refptr<Protobuf::Collection> kept = CachedAlbum(Id(50));
  ASSERT_TRUE(kept.get());
  EXPECT_EQ("本地", kept->name());
  // No request was made for it.
  EXPECT_TRUE(service_.RequestsFor("album/photos/" + Hex(50)).empty());
}

// A request that fails ends the run at once and is reported once; the
// running mark goes, and the next sync brings the cache in line.
TEST_F(SyncAlbumsTest, AFailedRequestEndsTheRunAndTheNextSyncSucceeds) {
  struct Case {
    const char* name;
    SyncService::Request kind;
    SyncService::Failure failure;
    int status;
  };
  const Case cases[] = {
      {"own album list 500", SyncService::Request::kAlbums, SyncService::Failure::kStatus, 500},
      {"external album list 404", SyncService::Request::kExternalAlbums,
       SyncService::Failure::kStatus, 404},
      {"changed photos 503", SyncService::Request::kChangedPhotos, SyncService::Failure::kStatus,
       503},
      {"external changed photos, undecipherable", SyncService::Request::kExternalChangedPhotos,
       SyncService::Failure::kWrongData, 200},
      {"contacts, wrong message type", SyncService::Request::kContacts,
       SyncService::Failure::kWrongType, 200},
      {"album photos, plain text", SyncService::Request::kAlbumPhotos,
       SyncService::Failure::kRawText, 200},
      {"sharers 500", SyncService::Request::kSharers, SyncService::Failure::kStatus, 500},
      {"metadata 500", SyncService::Request::kMetadata, SyncService::Failure::kStatus, 500},
  };
  BuildWorld();
  int64 next_photo = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shared-out album changes every time, so that its photos and
    // sharers are asked for.
    TouchAlbum(1, [](Protobuf::Collection*) {});
    if (c.kind == SyncService::Request::kMetadata) {
      // An old photo (before the stored time) joins an album.
      world_.PutPhoto(kUserId, MakePhoto(next_photo++, 1), {IdBytes(2)});
      TouchAlbum(2, [](Protobuf::Collection*) {});
    }
    sync_service_->Fail(c.kind, c.failure, c.status);
    int errors = hub_.errors, completed = hub_.completed;
    hub_.events.clear();
    Sync();
    EXPECT_EQ(errors + 1, hub_.errors);
    EXPECT_EQ(completed, hub_.completed);
    // Without the mark cleared no later sync could start.
    ASSERT_FALSE(sync_manager()->running());

    sync_service_->ClearFailures();
    Sync();
    EXPECT_EQ(completed + 1, hub_.completed);
    // The failure was reported once only.
    EXPECT_EQ(errors + 1, hub_.errors);
    EXPECT_EQ(1, std::count(hub_.events.begin(), hub_.events.end(), "sync error"));
    ExpectCacheEqualsService();
  }
}

// Notifications made before a pass stored its changed photos (the contact
// list here) are held, and reach the GUI once the photos are stored, even
// when no later notification follows.
TEST_F(SyncAlbumsTest, HeldNotificationsAreDelivered) {
  BuildWorld();
  Sync();
  ASSERT_EQ(1, hub_.completed);

  // Nothing changed but the contacts; the changed photos answer late, so the
  // contact list is held until they are stored.
  world_.SetContacts(kUserId, {MakeContact(9, "c@x.com")});
  sync_service_->Delay(SyncService::Request::kChangedPhotos, 200);
  hub_.events.clear();
  Sync();
  ASSERT_EQ(2, hub_.completed);
  EXPECT_EQ((std::vector<std::string>{"started", "contacts", "completed"}), hub_.events);
  ASSERT_TRUE(hub_.last_contacts.get());
  ASSERT_EQ(1, hub_.last_contacts->contacts_size());
  EXPECT_EQ(9, hub_.last_contacts->contacts(0).contractid());
}

// The contact list arriving after the own album queue ran empty ends the own
// pass itself.
TEST_F(SyncAlbumsTest, ContactsArrivingLastEndTheOwnPass) {
  BuildWorld();
  sync_service_->Delay(SyncService::Request::kContacts, 300);
  Sync();
  EXPECT_EQ(1, hub_.completed);
  EXPECT_EQ(0, hub_.errors);
  ExpectCacheEqualsService();
  // The external pass followed the own pass.
  EXPECT_EQ(1, sync_service_->count(SyncService::Request::kExternalAlbums));
}

// A shared-out album whose share list became empty: the cache keeps the list
// it had, and the GUI hears a count of 0 when the photo lists were known.
TEST_F(SyncAlbumsTest, EmptySharersReplyKeepsTheCachedList) {
  BuildWorld();
  Sync();
  ASSERT_EQ(1, hub_.completed);
  world_.SetSharers(kUserId, IdBytes(1), {});
  TouchAlbum(1, [](Protobuf::Collection*) {});
  hub_.shared_counts.clear();
  hub_.events.clear();
  // The sharers answer only after the album's photo work is done (the GUI
  // has heard of the changed album).
  sync_service_->Hold(SyncService::Request::kSharers);
  sync_manager()->Start();
  RunUntil([&] { return hub_.Count("changed " + Hex(1)) == 1; });
  sync_service_->Release(SyncService::Request::kSharers);
  RunUntil([&] { return hub_.completed == 2 || hub_.errors > 0; });
  Settle();
  ASSERT_EQ(2, hub_.completed);
  ASSERT_TRUE(hub_.shared_counts.count(Id(1)));
  EXPECT_EQ(0, hub_.shared_counts[Id(1)]);
  scoped_refptr<Protobuf::ShareToList> list = CachedShareList(Id(1));
  ASSERT_TRUE(list.get());
  EXPECT_EQ(2, list->share_to_size());
}

TEST_F(SyncAlbumsTest, TwoStartsMakeOneRun) {
  BuildWorld();
  sync_manager()->Start();
  sync_manager()->Start();
  RunUntil([&] { return hub_.completed == 1; });
  Settle();
  EXPECT_EQ(1, hub_.started);
  EXPECT_EQ(1, sync_service_->count(SyncService::Request::kContacts));
}

// A sync manager uses the parts it is made with and no others: the cache,
// the transport and the hub of a test's own, beside the program's.
TEST_F(SyncAlbumsTest, AManagerWorksWithThePartsItIsMadeWith) {
  BuildWorld();
  const FilePath folder = temp_dir_.Append("own cache");
  ASSERT_TRUE(file_util::CreateDirectory(folder.Append("data")));
  std::unique_ptr<cache::CacheManager> own_cache(
      new cache::CacheManager(folder, folder.Append("data"), FilePath(), kUserId));
  Brindle::EventNotification own_hub;
  data_layer_test::HubRecorder heard;
  heard.StartOn(&own_hub);
  Brindle::SyncParts parts;
  parts.cache = [&own_cache]() { return own_cache.get(); };
  parts.transport = transport();
  parts.hub = &own_hub;
  std::unique_ptr<Brindle::SyncManager> manager(new Brindle::SyncManager(parts));

  manager->Start();
  RunUntil([&] { return heard.completed == 1 || heard.errors > 0; });
  Settle();
  EXPECT_EQ(1, heard.started);
  EXPECT_EQ(1, heard.completed);
  EXPECT_EQ(0, heard.errors);
  EXPECT_EQ(3, heard.Count("added "));
  EXPECT_EQ(1, heard.contact_lists);
  // The contacts were asked for the user the cache was made for.
  EXPECT_EQ("42", service_.RequestsFor("users/default/contacts")[0].Query("ownerId"));
  ReadCache(own_cache.get());
  ExpectCacheEqualsService();
  ReadCache(nullptr);

  // The program's hub heard nothing, its cache holds nothing.
  EXPECT_EQ(0, hub_.started);
  EXPECT_EQ(0, hub_.completed);
  EXPECT_EQ(0, hub_.Count("added "));
  EXPECT_EQ(0, hub_.contact_lists);
  scoped_refptr<Protobuf::CollectionList> program_albums = CachedAlbums();
  EXPECT_TRUE(!program_albums || program_albums->collection_size() == 0);

  manager->Final();
  ASSERT_TRUE(RunOn(BrindleThread::WORKER, [&manager]() { manager.reset(); }));
  own_cache->Final();
  ASSERT_TRUE(RunOn(BrindleThread::DB, [&own_cache]() { own_cache.reset(); }));
  heard.Stop();
}

}  // namespace
}  // namespace sync_test

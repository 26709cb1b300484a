// The synchronisation tests: the signed-in data layer of user 42 with the
// fake's synchronisation handlers, helpers that build the service's photo
// world, and a check that the cache holds what the service holds.

#ifndef TESTS_SYNC_SYNC_TEST_UTIL_H_
#define TESTS_SYNC_SYNC_TEST_UTIL_H_

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/message_loop.h"
#include "core/account/account_manager.h"
#include "core/cache/cache_manager.h"
#include "core/context/data_manager_context.h"
#include "core/context/manager_registry.h"
#include "core/net/ws_wrapper.h"
#include "core/proto/message_ref.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/runtime/unique_id.h"
#include "core/sync/sync_manager.h"
#include "tests/common/signed_in_test.h"
#include "tests/common/ui_loop_test.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/sync_handlers.h"

namespace sync_test {

// The user whose world the tests fill and whose cache they compare; the contacts made below belong
// to it too.
const int64 kUserId = data_layer_test::kSignedInUser;

// Ids of the tests: small, readable, valid.
inline UniqueID Id(int64 n) { return UniqueID::FromColumns(n, 0x5100); }
// The byte form of Id(n), as stored in the id fields of the messages and used as key when photos
// and albums are compared.
inline std::string IdBytes(int64 n) { return Id(n).ToBytes(); }

// The creation time follows from the number, so album 2 gets 1002. An empty shared_path leaves the
// field unset instead of setting it to an empty string.
inline Protobuf::Collection MakeAlbum(int64 n, const std::string& name, int type, int64 last_modify,
                                      const std::string& shared_path = "") {
  Protobuf::Collection album;
  album.set_id(IdBytes(n));
  album.set_name(name);
  album.set_type(static_cast<Protobuf::CollectionType>(type));
  album.set_last_modify(last_modify);
  album.set_create_time(1000 + n);
  if (!shared_path.empty()) album.set_shared_path(shared_path);
  return album;
}

// Everything but last_modify depends on n alone or is fixed, so two records made for the same n
// differ only in their modification time, like an older and a newer state of one photo.
inline Protobuf::Photo MakePhoto(int64 n, int64 last_modify) {
  Protobuf::Photo photo;
  photo.set_id(IdBytes(n));
  photo.set_name("photo" + std::to_string(n) + ".jpg");
  photo.set_lastmodify(last_modify);
  photo.set_width(640);
  photo.set_height(480);
  return photo;
}

inline Protobuf::User MakeUser(int64 id, const std::string& login) {
  Protobuf::User user;
  user.set_id(id);
  user.set_login_id(login);
  user.set_account_type("mail");
  return user;
}

// The owner is fixed to the signed-in user. ExpectCacheEqualsService tells contacts apart by
// contact_id alone, so each contact of a test needs its own.
inline Protobuf::Contact MakeContact(int64 contact_id, const std::string& login) {
  Protobuf::Contact contact;
  contact.set_ownerid(kUserId);
  contact.set_contractid(contact_id);
  contact.set_loginid(login);
  contact.set_accounttype("mail");
  return contact;
}

// The data layer of user 42 against the fake service's synchronisation
// handlers over one photo world.
class SyncTest : public data_layer_test::SignedInTest {
 protected:
  SyncTest() : data_layer_test::SignedInTest("sync_test") {}

  // The handlers get pointers to service_ and world_, so both have to outlive sync_service_.
  // RemoveServices drops the handlers explicitly.
  void AddServices() override { sync_service_.reset(new fake::SyncService(&service_, &world_)); }
  void RemoveServices() override { sync_service_.reset(); }

  // A small world: an own album and one shared in, a photo in each.
  void PutTwoAlbumsWithAPhotoEach() {
    // The albums go in before the photos that name them by id. Photo 11 belongs to the user's own
    // album 1, photo 21 to the shared album 2, which also carries a shared path.
    world_.PutAlbum(kUserId, MakeAlbum(1, "旅行", Protobuf::NONE, 100));
    world_.PutAlbum(kUserId, MakeAlbum(2, "朋友的相册", Protobuf::LINKED_IN, 100, "share/2"));
    world_.PutPhoto(kUserId, MakePhoto(11, 10), {IdBytes(1)});
    world_.PutPhoto(kUserId, MakePhoto(21, 20), {IdBytes(2)});
  }

  // Starts a synchronisation and waits until it completed or failed.
  void Sync() {
    // The counts are taken before the start, so the wait ends on a change made by this run and not
    // on the result of an earlier one. With one completion already counted, it waits for a second
    // or for a new error. The caller has to check hub_ to learn which of the two happened.
    int completed = hub_.completed, errors = hub_.errors;
    Brindle::SyncManager::GetInstance()->Start();
    RunUntil([&] { return hub_.completed > completed || hub_.errors > errors; });
    Settle();
  }

  // The cached photos among |ids| (by 16-byte id).
  std::map<std::string, Protobuf::Photo> CachedPhotos(const std::vector<std::string>& ids) {
    // Keyed by id bytes. An id the cache doesn't return has no entry, so callers test for absence
    // with find() or the size.
    std::map<std::string, Protobuf::Photo> result;
    scoped_refptr<Protobuf::IdList> list(new Protobuf::IdList);
    for (const std::string& id : ids) list->add_id(id);
    bool done = false;
    // The callback writes to locals by reference, so this function must not return before it has
    // run; the wait on done sees to that.
    cache()->GetPhotos(list, [&](const scoped_refptr<Protobuf::PhotoList>& found,
                                 const scoped_refptr<Protobuf::IdList>&) {
      // A null list leaves the result empty, yet done is still set, or the wait would go on for an
      // answer that has already come.
      if (found.get()) {
        for (const Protobuf::Photo& photo : found->photos()) result[photo.id()] = photo;
      }
      done = true;
    });
    RunUntil([&] { return done; });
    return result;
  }
  int64 CachedTimestamp(bool shared) {
    // Marks that no answer has arrived. The wait ends on any other value, so -2 must not be a
    // timestamp the cache can report.
    int64 result = -2;
    cache::CacheManager::TimestampCallback callback = [&](int64 value) { result = value; };
    if (shared)
      cache()->GetSharedPhotoTimestamp(std::move(callback));
    else
      cache()->GetPhotoTimestamp(std::move(callback));
    RunUntil([&] { return result != -2; });
    return result;
  }
  // Checks that the cache holds exactly what the service holds for the user.
  void ExpectCacheEqualsService() {
    // The local snapshot owns the collections that the albums vector points into, so it must stay
    // in scope and unchanged until the end of the check.
    fake::FakeUserWorld world = world_.Snapshot(kUserId);
    std::vector<const fake::FakeCollection*> albums;
    for (const auto& album : world.albums) albums.push_back(&album);
    for (const auto& album : world.shared_albums) albums.push_back(&album);

    // Every album's photo pairs (reading them commits the queued writes).
    std::set<std::string> held;
    for (const fake::FakeCollection* album : albums) {
      UniqueID id = UniqueID::FromBytes(album->collection.id());
      std::vector<std::string> cached = CachedPhotoIds(id);
      // Multisets ignore the order of the photos but count repeats: a photo cached twice in an
      // album that holds it once fails here.
      EXPECT_EQ(std::multiset<std::string>(album->photo_ids.begin(), album->photo_ids.end()),
                std::multiset<std::string>(cached.begin(), cached.end()))
          << "photos of album " << album->collection.name();
      // Collects the photos of own and shared albums together; the photo check further down uses
      // it to decide which records must be cached.
      held.insert(album->photo_ids.begin(), album->photo_ids.end());
    }

    scoped_refptr<Protobuf::CollectionList> cached = CachedAlbums();
    // Fatal because the list is dereferenced next. It leaves only this function, so the calling
    // test goes on after the failure.
    ASSERT_TRUE(cached.get());
    std::map<std::string, Protobuf::Collection> by_id;
    for (const Protobuf::Collection& album : cached->collection()) by_id[album.id()] = album;
    // Equal sizes, together with finding every service album below, rule out an extra album in the
    // cache. With service albums 1 and 2, a cached 1, 2 and 3 fails here although both lookups
    // succeed.
    EXPECT_EQ(albums.size(), by_id.size());
    for (const fake::FakeCollection* album : albums) {
      auto it = by_id.find(album->collection.id());
      ASSERT_TRUE(it != by_id.end()) << "album " << album->collection.name() << " not cached";
      EXPECT_EQ(album->collection.name(), it->second.name());
      EXPECT_EQ(album->collection.last_modify(), it->second.last_modify());
      EXPECT_EQ(album->collection.type(), it->second.type());
      EXPECT_EQ(album->collection.shared_path(), it->second.shared_path());
      // The share list is looked up only for an album shared out to somebody. Just the number of
      // sharers is compared, not who they are.
      if (album->collection.type() == Protobuf::LINKED_OUT && !album->sharers.empty()) {
        scoped_refptr<Protobuf::ShareToList> list =
            CachedShareList(UniqueID::FromBytes(album->collection.id()));
        ASSERT_TRUE(list.get());
        EXPECT_EQ(static_cast<int>(album->sharers.size()), list->share_to_size())
            << "share list of " << album->collection.name();
      }
    }

    // The photos held by some album are cached with the service's record; the
    // others are gone.
    std::vector<std::string> all_ids;
    // Asks for every photo the service knows, including those in no album, so that the loop below
    // can also check for records that must be absent.
    for (const auto& entry : world.photos) all_ids.push_back(entry.first);
    std::map<std::string, Protobuf::Photo> photos = CachedPhotos(all_ids);
    for (const auto& entry : world.photos) {
      auto it = photos.find(entry.first);
      // Membership in any one album is enough. A photo taken out of one album but still held by
      // another must stay cached.
      if (held.count(entry.first)) {
        ASSERT_TRUE(it != photos.end()) << entry.second.name() << " not cached";
        EXPECT_EQ(entry.second.lastmodify(), it->second.lastmodify());
        EXPECT_EQ(entry.second.name(), it->second.name());
      } else {
        EXPECT_TRUE(it == photos.end()) << entry.second.name() << " should be gone";
      }
    }

    scoped_refptr<Protobuf::ContactList> contacts = CachedContacts();
    ASSERT_TRUE(contacts.get());
    // Sets make the comparison independent of order, and only the contact ids take part; names and
    // account types are not compared.
    std::set<int64> expected_contacts, cached_contacts;
    for (const auto& contact : world.contacts) expected_contacts.insert(contact.contractid());
    for (const auto& contact : contacts->contacts()) cached_contacts.insert(contact.contractid());
    EXPECT_EQ(expected_contacts, cached_contacts);
  }

  // Declared before sync_service_, which holds a pointer to it: members are destroyed in reverse
  // order, so the world outlives the handlers.
  fake::PhotoWorld world_;
  std::unique_ptr<fake::SyncService> sync_service_;
};

}  // namespace sync_test

#endif  // TESTS_SYNC_SYNC_TEST_UTIL_H_

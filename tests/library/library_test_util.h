// The data layer of user 42 signed in against the loopback fake service,
// for the photo-library tests: a UI loop on the test thread (thread 0), the
// Worker and DB threads, the photo cache, the fake's library services and a
// recorder of the event hub.

#ifndef TESTS_LIBRARY_LIBRARY_TEST_UTIL_H_
#define TESTS_LIBRARY_LIBRARY_TEST_UTIL_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/callback.h"
#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/task.h"
#include "base/waitable_event.h"
#include "core/AccountManager.h"
#include "core/CacheManager.h"
#include "core/DataManagerContext.h"
#include "core/EventNotification.h"
#include "core/ManagerRegistry.h"
#include "core/PhotoProvider.h"
#include "core/WSWrapper.h"
#include "core/brindle_thread.h"
#include "core/proto/message_ref.h"
#include "core/unique_id.h"
#include "tests/common/data_layer_test_env.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/library_handlers.h"

namespace library_test {

const int64 kUserId = 42;
const char kTransferKey[] = "0123456789abcdef";

using data_layer_test::FunctionCallback;
using data_layer_test::NewFunctionCallback;
using data_layer_test::Recorder;

typedef Recorder<UniqueID, scoped_refptr<base::RefCountedString> > DataRecorder;
typedef Recorder<scoped_refptr<Protobuf::PhotoList> > PhotosRecorder;

// What the GUI hears, in order.
class HubRecorder : public Brindle::DataEventObserver, public Brindle::OperationResultObserver {
 public:
  std::vector<std::string> events;
  std::vector<scoped_refptr<Protobuf::Collection> > added_albums;
  std::vector<scoped_refptr<Protobuf::Collection> > changed_albums;
  std::vector<scoped_refptr<Protobuf::Collection> > create_errors;
  std::vector<scoped_refptr<Protobuf::ShareToList> > share_lists;
  std::map<UniqueID, int> shared_counts;
  std::vector<int32> original_errors;
  std::vector<std::pair<uint64, uint64> > progress;
  int started = 0, completed = 0, errors = 0;

  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& e : events) n += e.compare(0, prefix.size(), prefix) == 0;
    return n;
  }

  void OnAlbumAdded(const scoped_refptr<Protobuf::Collection>& album) override {
    events.push_back("added " + UniqueID::FromBytes(album->id()).ToHexString());
    added_albums.push_back(album);
  }
  void OnAlbumDeleted(const UniqueID& album) override {
    events.push_back("deleted " + album.ToHexString());
  }
  void OnAlbumChanged(const UniqueID& album,
                      const scoped_refptr<Protobuf::Collection>& data) override {
    events.push_back("changed " + album.ToHexString());
    changed_albums.push_back(data);
  }
  void OnAlbumPhotosAdded(const UniqueID& album, const UniqueID& photo) override {
    events.push_back("photos+ " + album.ToHexString() + " " + photo.ToHexString());
  }
  void OnAlbumPhotosRemoved(const UniqueID& album, const UniqueID& photo) override {
    events.push_back("photos- " + album.ToHexString() + " " + photo.ToHexString());
  }
  void OnSyncStarted() override {
    events.push_back("started");
    ++started;
  }
  void OnSyncCompleted() override {
    events.push_back("completed");
    ++completed;
  }
  void OnSyncError() override {
    events.push_back("sync error");
    ++errors;
  }
  void OnAlbumSharedCount(const UniqueID& album, int32 count) override {
    events.push_back("shared " + album.ToHexString());
    shared_counts[album] = count;
  }
  void OnDownloadProgress(const UniqueID& photo, uint64 received, uint64 total) override {
    progress.emplace_back(received, total);
  }
  void OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& list) override {
    events.push_back("share list");
    share_lists.push_back(list);
  }

  void OnCreateAlbumError(const scoped_refptr<Protobuf::Collection>& album) override {
    events.push_back("create error");
    create_errors.push_back(album);
  }
  void OnDeleteAlbumError(const UniqueID& album) override {
    events.push_back("delete error " + album.ToHexString());
  }
  void OnDeletePhotosError(const UniqueID& album,
                           const scoped_refptr<Protobuf::IdList>& photos) override {
    events.push_back("delete photos error " + album.ToHexString());
  }
  void OnChangeAlbumError(const UniqueID& album) override {
    events.push_back("change error " + album.ToHexString());
  }
  void OnPhotosMoved(const UniqueID& from, const UniqueID& to,
                     const scoped_refptr<Protobuf::IdList>& photos) override {
    events.push_back("move error");
  }
  void OnGetPhotoOriginalError(const UniqueID& photo, int32 code) override {
    events.push_back("original error " + std::to_string(code));
    original_errors.push_back(code);
  }
};

// Ids of the tests: small, readable, valid.
inline UniqueID Id(int64 n) { return UniqueID::FromColumns(n, 0x7100); }
inline std::string IdBytes(int64 n) { return Id(n).ToBytes(); }

inline scoped_refptr<Protobuf::IdList> IdList(const std::vector<int64>& ns) {
  scoped_refptr<Protobuf::IdList> list(new Protobuf::IdList);
  for (int64 n : ns) list->add_id(IdBytes(n));
  return list;
}

// The data layer of user 42 against the fake service.
class LibraryTest : public data_layer_test::TempExeDirTest {
 protected:
  LibraryTest() : data_layer_test::TempExeDirTest("library_test") {}

  void SetUp() override {
    data_layer_test::TempExeDirTest::SetUp();
    library_.reset(new fake::LibraryService(&service_));
    ASSERT_TRUE(service_.Start());
    ASSERT_NO_FATAL_FAILURE(WriteProviderConfig(data_layer_test::ProviderConfigFor(service_)));
    ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));

    ASSERT_NO_FATAL_FAILURE(data_layer_test::SignIn(&service_, kUserId, kTransferKey));
    g_currentUserId.store(kUserId);
    ASSERT_TRUE(RunOn(BrindleThread::WORKER, []() { DataManagerContext::OnLogin(L"42"); }));

    Brindle::EventNotification::GetInstance()->AddObserver(
        static_cast<Brindle::DataEventObserver*>(&hub_));
    Brindle::EventNotification::GetInstance()->AddObserver(
        static_cast<Brindle::OperationResultObserver*>(&hub_));
  }

  void TearDown() override {
    Brindle::EventNotification::GetInstance()->RemoveObserver(
        static_cast<Brindle::DataEventObserver*>(&hub_));
    Brindle::EventNotification::GetInstance()->RemoveObserver(
        static_cast<Brindle::OperationResultObserver*>(&hub_));
    library_->ReleaseRequests();
    DataManagerContext::Shutdown();
    loop_->RunAllPending();
    service_.Stop();
    library_.reset();
    g_currentUserId.store(-1);
    data_layer_test::TempExeDirTest::TearDown();
  }

  // Lets every task already queued on the Worker and DB threads, and what
  // they post to the UI loop, run.
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      RunOn(BrindleThread::WORKER, []() {});
      RunOn(BrindleThread::DB, []() {});
      loop_->RunAllPending();
    }
  }

  // Waits until the service logged |count| requests in all, then settles.
  void WaitForRequests(size_t count) {
    ASSERT_TRUE(service_.WaitForRequestCount(count));
  }

  Brindle::PhotoProvider* provider() { return Brindle::PhotoProvider::GetInstance(); }
  cache::CacheManager* cache() { return cache::CacheManager::GetInstance(); }

  // Cache set-up and reads (answers on the UI loop).
  void CacheAlbum(int64 n, const std::string& name, int64 face = -1, int64 size = 0,
                  const std::string& shared_path = std::string()) {
    scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
    if (!shared_path.empty()) album->set_shared_path(shared_path);
    album->set_id(IdBytes(n));
    album->set_name(name);
    album->set_create_time(1000 + n);
    if (face >= 0) album->set_face_photoid(face == 0 ? UniqueID::Null().ToBytes() : IdBytes(face));
    album->set_collection_size(size);
    cache()->AppendCollection(album, nullptr);
  }
  void CachePhoto(int64 album, int64 n, const std::string& shared_path = std::string()) {
    scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
    photo->set_id(IdBytes(n));
    photo->set_name("photo" + std::to_string(n) + ".jpg");
    if (!shared_path.empty()) photo->set_shared_path(shared_path);
    cache()->UpdatePhoto(photo);
    if (album >= 0) cache()->AppendPhotoToCollection(Id(album), Id(n), nullptr);
  }
  scoped_refptr<Protobuf::Collection> CachedAlbum(const UniqueID& id) {
    scoped_refptr<Protobuf::Collection> result;
    bool done = false;
    cache()->GetCollection(id, NewFunctionCallback<const scoped_refptr<Protobuf::Collection>&>(
                                   [&](const scoped_refptr<Protobuf::Collection>& album) {
                                     result = album;
                                     done = true;
                                   }));
    RunUntil([&] { return done; });
    return result;
  }
  std::vector<std::string> CachedPhotoIds(const UniqueID& album) {
    std::vector<std::string> result;
    bool done = false;
    cache()->GetCollectionPhotoList(
        album, NewFunctionCallback<const UniqueID&, const scoped_refptr<Protobuf::IdList>&>(
                   [&](const UniqueID&, const scoped_refptr<Protobuf::IdList>& list) {
                     if (list.get()) result.assign(list->id().begin(), list->id().end());
                     done = true;
                   }));
    RunUntil([&] { return done; });
    return result;
  }
  std::vector<std::string> CachedShareLogins(const UniqueID& album) {
    std::vector<std::string> result;
    bool done = false;
    cache()->GetCollectionSharedList(
        album, NewFunctionCallback<const UniqueID&, const scoped_refptr<Protobuf::ShareToList>&>(
                   [&](const UniqueID&, const scoped_refptr<Protobuf::ShareToList>& list) {
                     if (list.get())
                       for (const auto& user : list->share_to()) result.push_back(user.login_id());
                     done = true;
                   }));
    RunUntil([&] { return done; });
    return result;
  }
  scoped_refptr<Protobuf::ContactList> CachedContacts() {
    scoped_refptr<Protobuf::ContactList> result;
    bool done = false;
    cache()->GetAllNewContacts(NewFunctionCallback<const scoped_refptr<Protobuf::ContactList>&>(
        [&](const scoped_refptr<Protobuf::ContactList>& list) {
          result = list;
          done = true;
        }));
    RunUntil([&] { return done; });
    return result;
  }
  // The thumbnail the cache holds for a photo ("" when none).
  std::string CachedThumbnail(int64 n) {
    std::string result;
    bool done = false;
    cache()->GetPhotoThumbnails(
        IdList({n}),
        NewFunctionCallback<const UniqueID&, const scoped_refptr<base::RefCountedString>&,
                            const std::string&>(
            [&](const UniqueID&, const scoped_refptr<base::RefCountedString>& data,
                const std::string&) {
              if (data.get()) result = data->data();
              done = true;
            }));
    RunUntil([&] { return done; });
    return result;
  }

  fake::FakeService service_;
  std::unique_ptr<fake::LibraryService> library_;
  HubRecorder hub_;
};

}  // namespace library_test

#endif  // TESTS_LIBRARY_LIBRARY_TEST_UTIL_H_

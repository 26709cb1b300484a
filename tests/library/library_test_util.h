// The photo-library tests: the signed-in data layer of user 42 with the
// fake's library services, and the library's world builders.

#ifndef TESTS_LIBRARY_LIBRARY_TEST_UTIL_H_
#define TESTS_LIBRARY_LIBRARY_TEST_UTIL_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/waitable_event.h"
#include "core/account/account_manager.h"
#include "core/cache/cache_manager.h"
#include "core/context/data_manager_context.h"
#include "core/context/manager_registry.h"
#include "core/library/photo_provider.h"
#include "core/net/ws_wrapper.h"
#include "core/proto/message_ref.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/runtime/unique_id.h"
#include "tests/common/signed_in_test.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/library_handlers.h"

namespace library_test {

const int64 kUserId = data_layer_test::kSignedInUser;
const char* const kTransferKey = data_layer_test::kSignedInKey;

using data_layer_test::RecordEachInto;
using data_layer_test::Recorder;
using data_layer_test::RecordInto;

typedef Recorder<UniqueID, scoped_refptr<base::RefCountedString> > DataRecorder;
typedef Recorder<scoped_refptr<Protobuf::PhotoList> > PhotosRecorder;

// Ids of the tests: small, readable, valid.
inline UniqueID Id(int64 n) { return UniqueID::FromColumns(n, 0x7100); }
inline std::string IdBytes(int64 n) { return Id(n).ToBytes(); }

inline scoped_refptr<Protobuf::IdList> IdList(const std::vector<int64>& ns) {
  scoped_refptr<Protobuf::IdList> list(new Protobuf::IdList);
  for (int64 n : ns) list->add_id(IdBytes(n));
  return list;
}

// The data layer of user 42 against the fake service's library handlers.
class LibraryTest : public data_layer_test::SignedInTest {
 protected:
  LibraryTest() : data_layer_test::SignedInTest("library_test") {}

  void AddServices() override { library_.reset(new fake::LibraryService(&service_)); }
  void ReleaseServices() override { library_->ReleaseRequests(); }
  void RemoveServices() override { library_.reset(); }

  // Waits until the service logged |count| requests in all, then settles.
  void WaitForRequests(size_t count) { ASSERT_TRUE(service_.WaitForRequestCount(count)); }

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
  // An album cached and known to the service, with photos |photos| (in
  // both) and cover |face| (-1: none).
  void MakeAlbum(int64 n, const std::vector<int64>& photos, int64 face = -1, int64 size = 0) {
    CacheAlbum(n, "album " + std::to_string(n), face, size);
    library_->AddAlbum(IdBytes(n), "album " + std::to_string(n));
    for (int64 p : photos) {
      CachePhoto(n, p);
      fake::FakePhoto photo;
      photo.id = IdBytes(p);
      library_->AddPhoto(IdBytes(n), photo);
    }
  }

  std::vector<std::string> CachedShareLogins(const UniqueID& album) {
    std::vector<std::string> result;
    scoped_refptr<Protobuf::ShareToList> list = CachedShareList(album);
    if (list.get())
      for (const auto& user : list->share_to()) result.push_back(user.login_id());
    return result;
  }
  // The thumbnail the cache holds for a photo ("" when none).
  std::string CachedThumbnail(int64 n) {
    std::string result;
    bool done = false;
    cache()->GetPhotoThumbnails(
        IdList({n}), [&](const UniqueID&, const scoped_refptr<base::RefCountedString>& data,
                         const std::string&) {
          if (data.get()) result = data->data();
          done = true;
        });
    RunUntil([&] { return done; });
    return result;
  }

  std::unique_ptr<fake::LibraryService> library_;
};

}  // namespace library_test

#endif  // TESTS_LIBRARY_LIBRARY_TEST_UTIL_H_

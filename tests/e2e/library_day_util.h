// The library fixture of the end-to-end day: alice signed in over TLS
// against a fake that holds her albums, a shared album, photos with image
// data and a contact, with the sync, library and upload handlers.

#ifndef TESTS_E2E_LIBRARY_DAY_UTIL_H_
#define TESTS_E2E_LIBRARY_DAY_UTIL_H_

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/account/account_manager.h"
#include "core/cache/cache_manager.h"
#include "core/library/photo_provider.h"
#include "core/proto/Protobuf.pb.h"
#include "core/sync/sync_manager.h"
#include "tests/e2e/e2e_test_util.h"
#include "tests/fake_service/library_handlers.h"
#include "tests/fake_service/message_handlers.h"
#include "tests/fake_service/sync_handlers.h"
#include "tests/fake_service/upload_handlers.h"
#include "tests/image/test_images.h"

namespace e2e {

using Brindle::AccountManager;
using Brindle::PhotoProvider;
using image_test::MakeJpeg;

inline constexpr int64 kAlice = 42;
inline constexpr int64 kBob = 77;

typedef Recorder<scoped_refptr<Protobuf::CollectionList> > AlbumsRecorder;
typedef Recorder<UniqueID, scoped_refptr<Protobuf::IdList> > PhotoListRecorder;
typedef Recorder<bool, scoped_refptr<Protobuf::Collection> > CreateRecorder;
typedef Recorder<bool, UniqueID, UniqueID, scoped_refptr<Protobuf::IdList> > MoveRecorder;
typedef Recorder<UniqueID, scoped_refptr<base::RefCountedString> > DataRecorder;
typedef Recorder<scoped_refptr<Protobuf::ContactList> > ContactsRecorder;

inline UniqueID Id(int64 n) { return UniqueID(n, 0x0e2e); }
inline std::string IdBytes(int64 n) { return Id(n).ToBytes(); }
inline std::string Hex(int64 n) { return Id(n).ToHexString(); }

inline std::string PhotoKey(int64 n) {
  std::string key = "key-of-photo-" + std::to_string(n);
  key.resize(16, '#');
  return key;
}

// A photo as both halves of the fake hold it: its record (sync) and its
// image bytes (library).
struct ServicePhoto {
  Protobuf::Photo record;
  fake::FakePhoto images;
};

inline ServicePhoto MakeServicePhoto(int64 n, int64 last_modify) {
  ServicePhoto photo;
  photo.record.set_id(IdBytes(n));
  photo.record.set_name("photo" + std::to_string(n) + ".jpg");
  photo.record.set_lastmodify(last_modify);
  photo.record.set_width(64);
  photo.record.set_height(48);
  photo.images.id = IdBytes(n);
  photo.images.name = photo.record.name();
  photo.images.thumbnail = MakeJpeg(20, 15);
  photo.images.display = MakeJpeg(64, 48);
  photo.images.original = MakeJpeg(64 + static_cast<int>(n), 48, 95);
  photo.images.key = PhotoKey(n);
  photo.images.size = static_cast<int64_t>(photo.images.original.size());
  return photo;
}

inline Protobuf::Collection MakeAlbum(int64 n, const std::string& name,
                                      Protobuf::CollectionType type,
                                      const std::string& shared_path = std::string()) {
  Protobuf::Collection album;
  album.set_id(IdBytes(n));
  album.set_name(name);
  album.set_type(type);
  album.set_last_modify(100);
  album.set_create_time(100);
  if (!shared_path.empty()) album.set_shared_path(shared_path);
  return album;
}

class LibraryDayTest : public E2ETest {
 protected:
  void AddServices() override {
    E2ETest::AddServices();
    // One world behind the three handler sets.
    sync_service_ = std::make_unique<fake::SyncService>(&service_, &world_);
    upload_ = std::make_unique<fake::UploadService>(&service_, &world_);
    library_ = std::make_unique<fake::LibraryService>(&service_, &world_);
    AddUser("alice@x.cn", "pass一二", kAlice, "爱丽丝");
    AddUser("13800000000", "bobpass", kBob, "bob");
    BuildWorld();
  }
  // Alice signs in through the program's log-in.
  void SignIn() override {
    ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
  }
  void RemoveServices() override {
    library_.reset();
    upload_.reset();
    sync_service_.reset();
    E2ETest::RemoveServices();
  }

  // Alice's service: own album 1 "旅行" with photos 11, 12, 13; album 2
  // "家庭" with photo 21; album 3 shared with her by bob, with photo 31; bob
  // is her contact.
  void BuildWorld() {
    struct {
      int64 album;
      std::string name;
      Protobuf::CollectionType type;
      std::string path;
      std::vector<int64> photos;
    } albums[] = {
        {1, "旅行", Protobuf::NONE, "", {11, 12, 13}},
        {2, "家庭", Protobuf::NONE, "", {21}},
        {3, "朋友的相册", Protobuf::LINKED_IN, "share/3", {31}},
    };
    int64 modified = 10;
    for (const auto& album : albums) {
      world_.PutAlbum(kAlice, MakeAlbum(album.album, album.name, album.type, album.path));
      for (int64 n : album.photos) {
        ServicePhoto photo = MakeServicePhoto(n, modified++);
        photo.record.set_collectionid(IdBytes(album.album));
        world_.PutPhoto(kAlice, photo.record, {IdBytes(album.album)});
        world_.PutContent(photo.images);
        photos_[n] = photo;
      }
    }
    Protobuf::Contact bob;
    bob.set_ownerid(kAlice);
    bob.set_contractid(kBob);
    bob.set_loginid("13800000000");
    bob.set_accounttype("phone");
    world_.SetContacts(kAlice, {bob});
    fake::FakeUser user;
    user.login_id = "13800000000";
    user.account_type = "phone";
    user.user_id = kBob;
    user.nick_name = "bob";
    library_->AddUser(user);
    library_->AddContact(kAlice, kBob, "");
  }

  std::string DumpRequests() {
    std::string text;
    for (const fake::FakeRequest& r : service_.requests()) {
      text += r.method + " " + r.path;
      Protobuf::Collection c;
      if (r.path == "album" && fake::ParseRequestMessage(service_, r, service_.KeyOf(r), &c))
        text += " {" + c.ShortDebugString() + "}";
      text += "\n";
    }
    text += "library name: " + library_->AlbumName(IdBytes(1)) + "\n";
    for (const std::string& e : hub_.events) text += e + "\n";
    return text;
  }

  // Logs out and in again, as the program's log-out does.
  void Relogin() {
    StopDataLayer();
    StartDataLayer();
    ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
  }

  // Runs one synchronisation to its end; true when it completed.
  bool Sync() {
    int before = hub_.completed + hub_.errors;
    sync_manager()->Start();
    bool ended = WaitUntil([&]() { return hub_.completed + hub_.errors > before; });
    EXPECT_TRUE(ended) << DumpRequests();
    Settle();
    return ended && hub_.events.back() == "completed";
  }

  // The album notices heard, in order ("added <id>", "changed <id> <name> f<cover>",
  // "photos- <album> <photo>", "album imported <id>", ...).
  std::vector<std::string> AlbumNotices() const {
    static const char* const kAlbumPrefixes[] = {"added ",   "deleted ", "changed ",
                                                 "photos+ ", "photos- ", "shared "};
    std::vector<std::string> found;
    size_t changed = 0;
    for (const std::string& e : hub_.events) {
      for (const char* prefix : kAlbumPrefixes) {
        if (e.compare(0, strlen(prefix), prefix) != 0) continue;
        found.push_back(e);
        // A change is told with the album's cover too: the same name with
        // another cover is other news.
        if (strcmp(prefix, "changed ") == 0 && changed < hub_.changed_albums.size()) {
          const scoped_refptr<Protobuf::Collection>& album = hub_.changed_albums[changed++];
          if (album)
            found.back() += " f" + UniqueID::FromBytes(album->face_photoid()).ToHexString();
        }
      }
    }
    for (const Heard& h : hub_.Of(Heard::ALBUM_IMPORTED))
      found.push_back("album imported " + h.collection.ToHexString());
    return found;
  }

  std::vector<std::string> AlbumNames() {
    AlbumsRecorder::Log log;
    provider()->GetAllAlbums(RecordInto<scoped_refptr<Protobuf::CollectionList> >(&log));
    EXPECT_TRUE(WaitUntil([&log]() { return !log.runs.empty(); }));
    std::vector<std::string> names;
    if (log.runs.empty() || !std::get<0>(log.runs[0])) return names;
    for (const auto& album : std::get<0>(log.runs[0])->collection()) names.push_back(album.name());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Whether the cache (as the GUI reads it) holds an album of that name:
  // the client has taken in the service's answer to a rename.
  bool HasAlbumNamed(const std::string& name) {
    Settle();
    std::vector<std::string> names = AlbumNames();
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  std::vector<std::string> AlbumPhotos(const UniqueID& album) {
    PhotoListRecorder::Log log;
    provider()->GetAlbumPhotoList(album,
                                  RecordInto<UniqueID, scoped_refptr<Protobuf::IdList> >(&log));
    EXPECT_TRUE(WaitUntil([&log]() { return !log.runs.empty(); }));
    std::vector<std::string> ids;
    if (log.runs.empty() || !std::get<1>(log.runs[0])) return ids;
    for (const std::string& id : std::get<1>(log.runs[0])->id())
      ids.push_back(UniqueID::FromBytes(id).ToHexString());
    return ids;
  }

  // Fetches one image; the bytes, or "<none>" when the answer had none.
  // Checks that exactly one answer came.
  std::string Fetch(const char* kind, int64 n) { return Fetch(kind, Id(n)); }
  std::string Fetch(const char* kind, const UniqueID& id) {
    DataRecorder::Log log;
    std::string which = kind;
    if (which == "thumbnail")
      provider()->GetPhotoThumbnail(id, RecordInto(&log));
    else if (which == "display")
      provider()->GetPhotoDisplay(id, RecordInto(&log));
    else
      provider()->GetPhotoOriginal(id, RecordInto(&log));
    EXPECT_TRUE(WaitUntil([&log]() { return log.deleted; })) << kind << " " << id.ToHexString();
    Settle();
    EXPECT_EQ(1u, log.runs.size()) << kind << " " << id.ToHexString();
    if (log.runs.empty()) return "<no answer>";
    EXPECT_EQ(id, std::get<0>(log.runs[0]));
    const scoped_refptr<base::RefCountedString>& data = std::get<1>(log.runs[0]);
    if (!data || data->size() == 0) return "<none>";
    return std::string(data->data());
  }

  std::vector<std::string> Hexes(std::initializer_list<int64> ns) {
    std::vector<std::string> out;
    for (int64 n : ns) out.push_back(Hex(n));
    return out;
  }

  fake::PhotoWorld world_;
  std::unique_ptr<fake::SyncService> sync_service_;
  std::unique_ptr<fake::UploadService> upload_;
  std::unique_ptr<fake::LibraryService> library_;
  std::map<int64, ServicePhoto> photos_;
};

}  // namespace e2e

#endif  // TESTS_E2E_LIBRARY_DAY_UTIL_H_

// The demo world of the fake service: what `fake_service --demo` serves, so
// that the program can be tried without the real service.
//
//   demo user      demo@brindle.test / demo1234 (user 1001, "演示用户")
//   own albums     "Trip" (20 photos) and "10000张" (10,000 photos whose
//                  images are made on demand from their ids)
//   space          1 GB of 5 GB used; an avatar
//   contacts       小林 (friend@brindle.test / friend1234, user 1002) and 阿明;
//                  the search also finds 小周 (13900000000, user 1004), a
//                  new user who signs in with his mobile number and
//                  zhou1234: no avatar, no album, no e-mail address yet
//   shared with    "小林的照片", 小林's album with a cover photo, shared with
//                  the demo user
//   小林's own     "小林的旅行" and "小林的猫" besides the shared one
//   updates        the update check answers "no update" (updates() offers)
//   also           news (the daily log) and a push message for each of the
//                  two users, first-use tasks, web pages for data/config.json
//                  under "pages/", and the web site's feedback and log-in
//                  pages ("web_host" in data/config.json)
//
// Every handler set works on one PhotoWorld: what the program uploads is
// browsed and synchronised back. It behaves like the service between its
// two users: a changed password is the one the next log-in takes, and an
// album one of them shares with the other (or stops sharing) appears in (or
// leaves) the other's shared albums, with its photos as they are then and a
// notice in the other's news and push messages.

#ifndef TESTS_FAKE_SERVICE_DEMO_WORLD_H_
#define TESTS_FAKE_SERVICE_DEMO_WORLD_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/fake_service/account_handlers.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/library_handlers.h"
#include "tests/fake_service/sync_handlers.h"
#include "tests/fake_service/update_handlers.h"
#include "tests/fake_service/upload_handlers.h"

namespace fake {

class DemoWorld {
 public:
  static constexpr int64_t kDemoUser = 1001;
  static constexpr int64_t kFriendUser = 1002;
  static constexpr int64_t kOtherContact = 1003;
  static constexpr int64_t kStranger = 1004;
  static constexpr char kStrangerLogin[] = "13900000000";
  static constexpr char kStrangerPassword[] = "zhou1234";
  static constexpr char kDemoLogin[] = "demo@brindle.test";
  static constexpr char kDemoPassword[] = "demo1234";
  static constexpr int kTripPhotos = 20;
  static constexpr int kLargeAlbumPhotos = 10000;

  // Registers the handler sets on |service| (before Start) and seeds them.
  DemoWorld(FakeService* service, AccountService* account);
  ~DemoWorld();  // stop the service first
  DemoWorld(const DemoWorld&) = delete;
  DemoWorld& operator=(const DemoWorld&) = delete;

  PhotoWorld* world() { return &world_; }
  // The upload handlers (faults, what was uploaded).
  UploadService* upload() { return upload_.get(); }
  // The library handlers (contacts, users the search finds).
  LibraryService* library() { return library_.get(); }
  // The addresses the program's data/config.json names, as JSON text: the
  // pages and the web site (|web_host|, default the service's own host).
  std::string PagesConfigJson(const std::string& web_host = std::string()) const;

  // The JPEG of a generated photo of |width| x |height| (colours from |seed|).
  static std::string MakeJpeg(uint32_t seed, int width, int height);

  // Photo details: the photos of "Trip" and of the shared album carry
  // camera data (EXIF); the pictures of every demo photo come from a few
  // dozen generated ones, each made when first asked for and kept: photo n
  // of an album shows picture (n - 1) % this + 1.
  static constexpr int kGeneratedPictures = 32;
  class PictureSet;

  // --- The day's additions: the second user's own albums, the update check,
  // a share pushed while the demo user is signed in.
  static constexpr char kFriendLogin[] = "friend@brindle.test";
  static constexpr char kFriendPassword[] = "friend1234";
  // The update check ("update?version=V"): no update unless offered.
  UpdateServer* updates() { return updates_.get(); }
  // 小林 makes a new album |name| of |photos| photos and shares it with the
  // demo user; the service then pushes the share notice to the demo user's
  // poll. Returns the album's id (16 bytes).
  std::string ShareNewAlbumWithDemoUser(const std::string& name, int photos);

 private:
  void Seed();
  // Camera data on the demo photos, pictures from the picture set.
  void SeedPhotoDetails();
  // Seeds the day's additions (after Seed).
  void SeedDay();
  // A share list changed: the target's copy of the album comes or goes.
  void OnShareChanged(int64_t owner, const FakeCollection& album, const Protobuf::User& target,
                      bool added);
  // Adds a record to the user's news (newest first) and, with |push|, sends
  // it to the user's poll too.
  void AddNews(int64_t user, const std::string& record, bool push);

  FakeService* service_;
  AccountService* account_;
  PhotoWorld world_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<UploadService> upload_;
  std::unique_ptr<LibraryService> library_;
  // Shared with the content generator the world holds.
  std::shared_ptr<PictureSet> pictures_;
  std::unique_ptr<UpdateServer> updates_;
  int shared_albums_made_ = 0;
  // Each user's news records (JSON objects), newest first.
  std::mutex news_mutex_;
  std::map<int64_t, std::vector<std::string>> news_;
  int news_made_ = 0;
};

}  // namespace fake

#endif  // TESTS_FAKE_SERVICE_DEMO_WORLD_H_

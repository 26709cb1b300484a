#include "tests/fake_service/demo_world.h"

#include <jpeglib.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/fake_service/handler_util.h"

namespace fake {

namespace {

// Photo ids: an 8-byte tag of the album, then the number (big-endian).
const char kTripTag[] = "DEMOTRIP";
const char kLargeTag[] = "DEMOBIG1";
const char kFriendTag[] = "DEMOFRND";

std::string PhotoId(const char* tag, uint64_t n) {
  std::string id(tag, 8);
  for (int shift = 56; shift >= 0; shift -= 8) id.push_back(static_cast<char>((n >> shift) & 0xff));
  return id;
}

bool ParsePhotoId(const std::string& id, std::string* tag, uint64_t* n) {
  if (id.size() != 16) return false;
  *tag = id.substr(0, 8);
  *n = 0;
  for (size_t i = 8; i < 16; ++i) *n = (*n << 8) | static_cast<unsigned char>(id[i]);
  return true;
}

std::string AlbumId(const char* name) {
  std::string id = std::string("DEMOALBM") + name;
  id.resize(16, '\0');
  id[15] = 1;
  return id;
}

std::string PhotoKey(const std::string& id) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  std::string seed = "demo photo key " + id;
  SHA256(reinterpret_cast<const unsigned char*>(seed.data()), seed.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), 16);
}

// The contents of a generated photo: every size made from its number.
bool GeneratePhoto(const std::string& id, FakePhoto* photo) {
  std::string tag;
  uint64_t n = 0;
  if (!ParsePhotoId(id, &tag, &n)) return false;
  if (tag != kTripTag && tag != kLargeTag && tag != kFriendTag) return false;
  uint32_t seed = static_cast<uint32_t>(n * 2654435761u) ^ static_cast<uint32_t>(tag[4]);
  photo->id = id;
  photo->name = "IMG_" + std::to_string(10000 + n).substr(1) + ".JPG";
  photo->thumbnail = DemoWorld::MakeJpeg(seed, 200, 150);
  photo->display = DemoWorld::MakeJpeg(seed, 1024, 768);
  photo->original = DemoWorld::MakeJpeg(seed, 1600, 1200);
  photo->key = PhotoKey(id);
  photo->size = static_cast<int64_t>(photo->original.size());
  return true;
}

Protobuf::Photo PhotoRecord(const std::string& id, const std::string& album, uint64_t n,
                            int64_t modified) {
  Protobuf::Photo record;
  record.set_id(id);
  record.set_name("IMG_" + std::to_string(10000 + n).substr(1) + ".JPG");
  record.set_lastmodify(modified);
  record.set_collectionid(album);
  record.set_width(1600);
  record.set_height(1200);
  // Seconds since 1970, as a camera's time is kept (November 2023, a minute
  // apart).
  record.set_originaldatatime(1700000000LL + static_cast<int64_t>(n) * 60);
  return record;
}

// The account type the program sends for the service's own accounts (phone
// numbers and e-mail addresses alike).
const char kOwnAccountType[] = "w4k";

// Standard Base64 of |bytes| (the service's form of ids in JSON).
std::string Base64(const std::string& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  text.resize(length);
  return text;
}

Protobuf::Collection Album(const std::string& id, const std::string& name, int64_t owner,
                           Protobuf::CollectionType type, const std::string& path) {
  Protobuf::Collection album;
  album.set_id(id);
  album.set_name(name);
  album.set_owner_id(owner);
  album.set_type(type);
  album.set_create_time(1700000000000LL);
  album.set_last_modify(1700000000000LL);
  album.set_shared_path(path);
  return album;
}

const char* const kPages[][2] = {
    {"register_url", "register"},           {"findback_url", "findback"},
    {"verify_mobile_url", "verify_mobile"}, {"manage_korvex_url", "manage_korvex"},
    {"manage_mirvel_url", "manage_mirvel"},
};

// The pages of the service's web site the program opens ("web_host").
const char* const kWebSitePages[][2] = {
    {"/user/feedback.htm", "反馈意见"},
    {"/user/login.htm", "登录"},
};

FakeResponse HtmlPage(const std::string& title, const std::string& text) {
  return FakeResponse::Bytes(200, "text/html; charset=utf-8",
                             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                                 "</title></head><body><h1>" + title + "</h1><p>" + text +
                                 "</p></body></html>");
}

// News records in the service's form (JSON objects).
std::string NoticeRecord(const std::string& id, const std::string& message, int64_t time) {
  nlohmann::json record = {
      {"id", id}, {"type", 0}, {"event", "novice"}, {"message", message}, {"createTime", time}};
  return record.dump();
}

// |owner| (login |owner_login|, named |owner_name|) shared album |album_id|
// (16 bytes) named |album_name|.
std::string ShareRecord(const std::string& id, const std::string& owner_name,
                        const std::string& owner_login, int64_t owner, const std::string& album_id,
                        const std::string& album_name, int64_t time);

}  // namespace

DemoWorld::DemoWorld(FakeService* service, AccountService* account)
    : service_(service), account_(account) {
  sync_ = std::make_unique<SyncService>(service_, &world_);
  upload_ = std::make_unique<UploadService>(service_, &world_);
  library_ = std::make_unique<LibraryService>(service_, &world_);
  updates_ = std::make_unique<UpdateServer>(service_);
  world_.set_content_generator(GeneratePhoto);
  for (const auto& page : kPages) {
    std::string title = page[1];
    service_->AddHandler("GET", std::string("pages/") + page[1], [title](const FakeRequest&) {
      return HtmlPage(title, "Demo page of the local fake service.");
    });
  }
  for (const auto& page : kWebSitePages) {
    std::string title = page[1];
    service_->AddHandler("GET", page[0], [title](const FakeRequest&) {
      return HtmlPage(title, "演示服务的网页（本机）。");
    });
  }
  library_->set_share_listener([this](int64_t owner, const FakeCollection& album,
                                      const Protobuf::User& target,
                                      bool added) { OnShareChanged(owner, album, target, added); });
  Seed();
  SeedPhotoDetails();
  SeedDay();
}

DemoWorld::~DemoWorld() {
  for (const auto& page : kPages) service_->RemoveHandler("GET", std::string("pages/") + page[1]);
  for (const auto& page : kWebSitePages) service_->RemoveHandler("GET", page[0]);
  library_->set_share_listener(nullptr);
}

std::string DemoWorld::PagesConfigJson(const std::string& web_host) const {
  nlohmann::json config = nlohmann::json::object();
  for (const auto& page : kPages) config[page[0]] = service_->http_root() + "pages/" + page[1];
  config["web_host"] =
      web_host.empty() ? "http://127.0.0.1:" + std::to_string(service_->port()) : web_host;
  return config.dump();
}

void DemoWorld::Seed() {
  FakeAccount demo;
  demo.login_id = kDemoLogin;
  demo.password = kDemoPassword;
  demo.user_id = kDemoUser;
  demo.nick_name = "演示用户";
  service_->AddAccount(demo);
  FakeAccount friend_account;
  friend_account.login_id = "friend@brindle.test";
  friend_account.password = "friend1234";
  friend_account.user_id = kFriendUser;
  friend_account.nick_name = "小林";
  service_->AddAccount(friend_account);

  // Own albums of the demo user.
  int64_t modified = 1700000000000LL;
  const std::string trip = AlbumId("trip");
  const std::string large = AlbumId("large");
  // Each with its first photo as the cover, as the client leaves an album it
  // uploaded into.
  Protobuf::Collection trip_album =
      Album(trip, "Trip", kDemoUser, Protobuf::NONE, "own/" + BytesToHex(trip));
  trip_album.set_face_photoid(PhotoId(kTripTag, 1));
  world_.PutAlbum(kDemoUser, trip_album);
  Protobuf::Collection large_album =
      Album(large, "10000张", kDemoUser, Protobuf::NONE, "own/" + BytesToHex(large));
  large_album.set_face_photoid(PhotoId(kLargeTag, 1));
  world_.PutAlbum(kDemoUser, large_album);
  for (int n = 1; n <= kTripPhotos; ++n) {
    std::string id = PhotoId(kTripTag, static_cast<uint64_t>(n));
    world_.PutPhoto(kDemoUser, PhotoRecord(id, trip, n, ++modified), {trip});
  }
  world_.With(kDemoUser, [&](FakeUserWorld* world) {
    FakeCollection* album = world->FindAlbum(large);
    album->photo_ids.reserve(kLargeAlbumPhotos);
    for (int n = 1; n <= kLargeAlbumPhotos; ++n) {
      std::string id = PhotoId(kLargeTag, static_cast<uint64_t>(n));
      world->photos[id] = PhotoRecord(id, large, n, ++modified);
      album->photo_ids.push_back(id);
    }
  });

  // 小林's album, shared with the demo user, with a cover photo.
  const std::string shared = AlbumId("friend");
  const std::string shared_path = "share/" + BytesToHex(shared);
  Protobuf::Collection friend_album =
      Album(shared, "小林的照片", kFriendUser, Protobuf::NONE, shared_path);
  const std::string cover = PhotoId(kFriendTag, 3);
  friend_album.set_face_photoid(cover);
  world_.PutAlbum(kFriendUser, friend_album);
  Protobuf::Collection shared_in = friend_album;
  shared_in.set_type(Protobuf::LINKED_IN);
  // The demo user sees it as shared by 小林, by name.
  shared_in.set_shared_from("小林");
  world_.PutAlbum(kDemoUser, shared_in);
  for (int n = 1; n <= 6; ++n) {
    std::string id = PhotoId(kFriendTag, static_cast<uint64_t>(n));
    Protobuf::Photo record = PhotoRecord(id, shared, n, ++modified);
    world_.PutPhoto(kFriendUser, record, {shared});
    world_.PutPhoto(kDemoUser, record, {shared});
  }
  Protobuf::User demo_sharer;
  demo_sharer.set_login_id(kDemoLogin);
  demo_sharer.set_account_type(kOwnAccountType);
  world_.SetSharers(kFriendUser, shared, {demo_sharer});

  // Contacts, and the users the search finds.
  struct {
    int64_t id;
    const char* login;
    const char* nick;
  } contacts[] = {{kFriendUser, "friend@brindle.test", "小林"},
                  {kOtherContact, "13800000000", "阿明"}};
  std::vector<Protobuf::Contact> list;
  for (const auto& entry : contacts) {
    Protobuf::Contact contact;
    contact.set_ownerid(kDemoUser);
    contact.set_contractid(entry.id);
    contact.set_loginid(entry.login);
    contact.set_accounttype(kOwnAccountType);
    contact.set_memo(entry.nick);
    contact.set_createtime(1700000000000LL);
    list.push_back(contact);
    FakeUser user;
    user.login_id = entry.login;
    user.account_type = contact.accounttype();
    user.user_id = entry.id;
    user.nick_name = entry.nick;
    library_->AddUser(user);
  }
  world_.SetContacts(kDemoUser, list);
  // Someone the search finds who is no contact yet.
  FakeUser stranger;
  stranger.login_id = kStrangerLogin;
  stranger.account_type = kOwnAccountType;
  stranger.user_id = kStranger;
  stranger.nick_name = "小周";
  library_->AddUser(stranger);
  // 小周 can sign in: a new user of a phone account, without an avatar,
  // albums or an e-mail address, with the space every user starts with.
  FakeAccount stranger_account;
  stranger_account.login_id = kStrangerLogin;
  stranger_account.password = kStrangerPassword;
  stranger_account.user_id = kStranger;
  stranger_account.nick_name = "小周";
  service_->AddAccount(stranger_account);
  FakeProfile stranger_profile;
  stranger_profile.login_id = kStrangerLogin;
  stranger_profile.account_type = kOwnAccountType;
  stranger_profile.nick_name = "小周";
  stranger_profile.user_id = kStranger;
  account_->SetProfile(stranger_profile);
  FakeSpace stranger_space;
  stranger_space.base_size = 5120;
  stranger_space.total_size = 5120;
  account_->SetSpace(kStranger, stranger_space);

  // Account: profile, 1 GB of 5 GB, avatars, news, a push message, tasks.
  FakeProfile profile;
  profile.login_id = kDemoLogin;
  profile.account_type = kOwnAccountType;
  profile.nick_name = "演示用户";
  profile.user_id = kDemoUser;
  profile.email = kDemoLogin;
  profile.email_verified = true;
  account_->SetProfile(profile);
  FakeSpace space;
  space.base_size = 5120;
  space.total_size = 5120;
  space.album_used = 1024LL * 1024 * 1024;
  account_->SetSpace(kDemoUser, space);
  account_->SetAvatar(kDemoUser, MakeJpeg(7, 96, 96));
  account_->SetAvatar(kFriendUser, MakeJpeg(42, 96, 96));
  // Each user's news in the service's record form, naming users by their
  // nicknames: for the demo user a share (with the album's id) and a plain
  // notice, and a welcome on the push channel; for 小林 news of his own.
  AddNews(kDemoUser, NoticeRecord("2", "小林 上传了 6 张照片", 1700000300000LL), false);
  AddNews(
      kDemoUser,
      ShareRecord("1", "小林", kFriendLogin, kFriendUser, shared, "小林的照片", 1700000600000LL),
      false);
  account_->QueuePushFor(kDemoUser,
                         "[" + NoticeRecord("3", "欢迎使用演示服务", 1700000900000LL) + "]");
  AddNews(kFriendUser, NoticeRecord("4", "演示用户 上传了 20 张照片", 1700000400000LL), false);
  account_->QueuePushFor(kFriendUser,
                         "[" + NoticeRecord("5", "欢迎回来，小林", 1700000900000LL) + "]");
  service_->SetUserTasks(kDemoUser,
                         "[{\"status\":true,\"taskName\":\"EmailChecking\"},"
                         "{\"status\":true,\"taskName\":\"CreateAlbum\"},"
                         "{\"status\":false,\"taskName\":\"TwoContacts\"}]");
}

std::string DemoWorld::MakeJpeg(uint32_t seed, int width, int height) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  const int r = static_cast<int>(seed & 0xff), g = static_cast<int>((seed >> 8) & 0xff),
            b = static_cast<int>((seed >> 16) & 0xff);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < width; ++x) {
      // A diagonal gradient over the photo's own colour, with a band.
      int shade = (x * 255 / width + y * 255 / height) / 2;
      bool band = ((x + y) / 40) % 7 == 0;
      row[x * 3] = static_cast<unsigned char>(band ? 255 - r : (r + shade) / 2);
      row[x * 3 + 1] = static_cast<unsigned char>(band ? 255 - g : (g + shade) / 2);
      row[x * 3 + 2] = static_cast<unsigned char>(band ? 255 - b : (b + 255 - shade) / 2);
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return bytes;
}

// Photo details ------------------------------------------------------------------

// The pictures of the demo photos: photo n of an album shows picture
// (n - 1) % kGeneratedPictures + 1 of that album, made when first asked for
// and kept, so that browsing ten thousand photos costs a few dozen JPEGs.
class DemoWorld::PictureSet {
 public:
  bool Make(const std::string& id, FakePhoto* photo) {
    std::string tag;
    uint64_t n = 0;
    if (!ParsePhotoId(id, &tag, &n) || n == 0) return false;
    const std::string slot = PhotoId(tag.c_str(), (n - 1) % kGeneratedPictures + 1);
    bool made = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = pictures_.find(slot);
      if (found != pictures_.end()) {
        *photo = found->second;
        made = true;
      }
    }
    if (!made) {
      // Made outside the lock; a slot made twice at once is made alike.
      if (!GeneratePhoto(slot, photo)) return false;
      std::lock_guard<std::mutex> lock(mutex_);
      pictures_.emplace(slot, *photo);
    }
    // The photo's own id, name and key over the slot's pictures.
    photo->id = id;
    photo->name = "IMG_" + std::to_string(10000 + n).substr(1) + ".JPG";
    photo->key = PhotoKey(id);
    return true;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, FakePhoto> pictures_;
};

void DemoWorld::SeedPhotoDetails() {
  pictures_ = std::make_shared<PictureSet>();
  std::shared_ptr<PictureSet> pictures = pictures_;
  world_.set_content_generator(
      [pictures](const std::string& id, FakePhoto* photo) { return pictures->Make(id, photo); });
  // Camera data as a camera writes it, varied by the photo's number, on the
  // photos of the small albums (the large one's records stay lean, so that
  // its synchronisation stays quick).
  world_.ForEachUser([](int64_t, FakeUserWorld* world) {
    for (auto& entry : world->photos) {
      std::string tag;
      uint64_t n = 0;
      if (!ParsePhotoId(entry.first, &tag, &n)) continue;
      if (tag != kTripTag && tag != kFriendTag) continue;
      Protobuf::Photo* photo = &entry.second;
      photo->set_make("Driftcam");
      photo->set_model("DC-" + std::to_string(100 + n % 7));
      photo->set_orientation(1);
      photo->set_exposureprogram(static_cast<int32_t>(1 + n % 8));
      photo->mutable_exposuretime()->set_num(1);
      photo->mutable_exposuretime()->set_denum(static_cast<uint32_t>(60 + 5 * (n % 20)));
      photo->set_focallength(static_cast<float>(18 + n % 50));
      photo->set_fnumber(static_cast<float>(2 + n % 6));
      photo->set_isospeedratings(static_cast<int32_t>(100 << (n % 4)));
      photo->mutable_exposurebiasvalue()->set_num(static_cast<int32_t>(n % 3) - 1);
      photo->mutable_exposurebiasvalue()->set_denum(3);
      photo->set_flash(n % 2 ? 1 : 0);
      photo->set_meteringmode(static_cast<int32_t>(1 + n % 6));
      photo->set_whitebalance(static_cast<int32_t>(n % 2));
      photo->set_latitude(30.5 + static_cast<double>(n % 10) / 100);
      photo->set_longitude(114.25 + static_cast<double>(n % 10) / 100);
      // The time of shooting is kept in seconds since 1970 (November 2023
      // here, a minute apart).
      photo->set_originaldatatime(1700000000LL + static_cast<int64_t>(n) * 60);
    }
  });
}

// --- The day's additions ----------------------------------------------------

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The id of an album of 小林's made for the day: "DEMOALBM" and |name|.
std::string FriendAlbumId(const std::string& name) { return AlbumId(name.c_str()); }

}  // namespace

void DemoWorld::SeedDay() {
  // 小林's profile and space (200 MB of 5 GB).
  FakeProfile profile;
  profile.login_id = kFriendLogin;
  profile.account_type = kOwnAccountType;
  profile.nick_name = "小林";
  profile.user_id = kFriendUser;
  profile.email = kFriendLogin;
  profile.email_verified = true;
  account_->SetProfile(profile);
  FakeSpace space;
  space.base_size = 5120;
  space.total_size = 5120;
  space.album_used = 200LL * 1024 * 1024;
  account_->SetSpace(kFriendUser, space);

  // 小林's own albums besides the one he shares, with photos numbered from
  // |first| (the generator makes their contents).
  const struct {
    const char* id;
    const char* name;
    int first;
    int count;
  } own[] = {{"ftrip", "小林的旅行", 101, 8}, {"fcat", "小林的猫", 201, 3}};
  int64_t modified = 1700100000000LL;
  for (const auto& entry : own) {
    const std::string id = FriendAlbumId(entry.id);
    Protobuf::Collection album =
        Album(id, entry.name, kFriendUser, Protobuf::NONE, "own/" + BytesToHex(id));
    album.set_face_photoid(PhotoId(kFriendTag, static_cast<uint64_t>(entry.first)));
    world_.PutAlbum(kFriendUser, album);
    for (int n = entry.first; n < entry.first + entry.count; ++n) {
      const std::string photo = PhotoId(kFriendTag, static_cast<uint64_t>(n));
      world_.PutPhoto(kFriendUser, PhotoRecord(photo, id, n, ++modified), {id});
    }
  }
}

std::string DemoWorld::ShareNewAlbumWithDemoUser(const std::string& name, int photos) {
  ++shared_albums_made_;
  const int64_t now = NowMs();
  const std::string id = FriendAlbumId("fnew" + std::to_string(shared_albums_made_));
  Protobuf::Collection album =
      Album(id, name, kFriendUser, Protobuf::NONE, "share/" + BytesToHex(id));
  album.set_create_time(now);
  album.set_last_modify(now);
  // Photo numbers of this album: 1000 apart from the other albums'.
  const uint64_t first = 1000u * static_cast<uint64_t>(shared_albums_made_) + 1;
  if (photos > 0) album.set_face_photoid(PhotoId(kFriendTag, first));
  world_.PutAlbum(kFriendUser, album);
  Protobuf::Collection shared_in = album;
  shared_in.set_type(Protobuf::LINKED_IN);
  // The demo user sees it as shared by 小林, by name.
  shared_in.set_shared_from("小林");
  world_.PutAlbum(kDemoUser, shared_in);
  for (int i = 0; i < photos; ++i) {
    const uint64_t n = first + static_cast<uint64_t>(i);
    const std::string photo = PhotoId(kFriendTag, n);
    // Changed now, so that the next synchronisation fetches them.
    const Protobuf::Photo record = PhotoRecord(photo, id, n, now + i);
    world_.PutPhoto(kFriendUser, record, {id});
    world_.PutPhoto(kDemoUser, record, {id});
  }
  Protobuf::User demo_sharer;
  demo_sharer.set_login_id(kDemoLogin);
  demo_sharer.set_account_type(kOwnAccountType);
  world_.SetSharers(kFriendUser, id, {demo_sharer});
  // The share notice, in the service's record form, to the waiting poll
  // (and the demo user's news).
  AddNews(kDemoUser,
          ShareRecord("share-" + std::to_string(shared_albums_made_), "小林", kFriendLogin,
                      kFriendUser, id, name, now),
          true);
  return id;
}

void DemoWorld::AddNews(int64_t user, const std::string& record, bool push) {
  std::string log = "[";
  {
    std::lock_guard<std::mutex> lock(news_mutex_);
    std::vector<std::string>& news = news_[user];
    news.insert(news.begin(), record);
    for (size_t i = 0; i < news.size(); ++i) log += (i ? "," : "") + news[i];
  }
  account_->SetHomeLog(user, log + "]");
  if (push) account_->QueuePushFor(user, "[" + record + "]");
}

void DemoWorld::OnShareChanged(int64_t owner, const FakeCollection& album,
                               const Protobuf::User& target, bool added) {
  // Only a user of this service gets the album; never the owner himself.
  FakeAccount account;
  if (!service_->AccountFor(target.login_id(), target.account_type(), &account) ||
      account.user_id == owner)
    return;
  const int64_t user = account.user_id;
  const std::string& id = album.collection.id();
  if (!added) {
    world_.RemoveAlbum(user, id);
    return;
  }
  FakeProfile sharer;
  if (!account_->GetProfile(owner, &sharer)) sharer.login_id = "?";
  const std::string sharer_name = sharer.nick_name.empty() ? sharer.login_id : sharer.nick_name;
  const int64_t now = NowMs();
  Protobuf::Collection copy = album.collection;
  copy.set_type(Protobuf::LINKED_IN);
  copy.set_shared_from(sharer_name);
  copy.set_last_modify(now);
  world_.PutAlbum(user, copy);
  // The photos as they are now, changed now so that the next
  // synchronisation of the user fetches them.
  std::vector<Protobuf::Photo> photos;
  world_.With(owner, [&](FakeUserWorld* owner_world) {
    for (const std::string& photo : album.photo_ids) {
      auto found = owner_world->photos.find(photo);
      if (found != owner_world->photos.end()) photos.push_back(found->second);
    }
  });
  for (size_t i = 0; i < photos.size(); ++i) {
    photos[i].set_lastmodify(now + static_cast<int64_t>(i));
    world_.PutPhoto(user, photos[i], {id});
  }
  int number = 0;
  {
    std::lock_guard<std::mutex> lock(news_mutex_);
    number = ++news_made_;
  }
  AddNews(user,
          ShareRecord("shared-" + std::to_string(number), sharer_name, sharer.login_id, owner, id,
                      album.collection.name(), now),
          true);
}

namespace {

std::string ShareRecord(const std::string& id, const std::string& owner_name,
                        const std::string& owner_login, int64_t owner, const std::string& album_id,
                        const std::string& album_name, int64_t time) {
  nlohmann::json record = {
      {"id", id},
      {"type", 1},
      {"event", "share"},
      {"message", owner_name + " 与你分享了相册 " + album_name},
      {"createTime", time},
      {"params",
       {{"album_id", Base64(album_id)},
        {"owner_type", kOwnAccountType},
        {"owner_id", owner_login},
        {"user_id", owner}}},
  };
  return record.dump();
}

}  // namespace

}  // namespace fake

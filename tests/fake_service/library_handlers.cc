#include "tests/fake_service/library_handlers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "core/proto/Protobuf.pb.h"
#include "tests/fake_service/handler_util.h"
#include "tests/fake_service/message_handlers.h"

namespace fake {

namespace {

struct Route {
  const char* method;
  const char* path;
};

const Route kRoutes[] = {
    {"POST", "album"},
    {"PUT", "album"},
    {"DELETE", "album"},
    {"PUT", "albums/declining"},
    {"PUT", "album/photos/deleting"},
    {"PUT", "album/photos/moving"},
    {"PUT", "album/sharers/adding"},
    {"PUT", "album/sharers/deleting"},
    {"GET", "album/sharers"},
    {"PUT", "photo/metadata"},
    {"PUT", "photo"},
    {"PUT", "thumbnails"},
    {"GET", "photo/dispay"},
    {"GET", "photo/oringal"},
    {"POST", "users/default/contacts"},
    {"PUT", "users/default/contacts"},
    {"DELETE", "users/default/contacts"},
    {"GET", "users"},
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string BytesToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

// The 16-byte id after "<prefix>/" in the request's path.
bool IdAfter(const FakeRequest& request, const std::string& prefix, std::string* id) {
  if (request.path.compare(0, prefix.size() + 1, prefix + "/") != 0) return false;
  return HexToBytes(request.path.substr(prefix.size() + 1), id) && id->size() == 16;
}

FakeResponse Ok() { return FakeResponse::Text(200, "0"); }

}  // namespace

LibraryService::LibraryService(FakeService* service) : service_(service) {
  for (const Route& route : kRoutes) {
    std::string method = route.method;
    service_->AddHandler(route.method, route.path, [this, method](const FakeRequest& request) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++active_calls_;
      }
      FakeResponse response = Dispatch(method, request);
      std::lock_guard<std::mutex> lock(mutex_);
      --active_calls_;
      changed_.notify_all();
      return response;
    });
  }
}

LibraryService::~LibraryService() {
  for (const Route& route : kRoutes) service_->RemoveHandler(route.method, route.path);
  std::unique_lock<std::mutex> lock(mutex_);
  closing_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return active_calls_ == 0; });
}

FakeResponse LibraryService::Dispatch(const std::string& method, const FakeRequest& request) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    auto failure = failures_.find(method + " " + request.path);
    if (failure != failures_.end() && !failure->second.empty()) {
      int status = failure->second.front();
      failure->second.pop_front();
      return FakeResponse::Text(status, "failed on purpose");
    }
    if (!hold_prefix_.empty() && request.path.compare(0, hold_prefix_.size(), hold_prefix_) == 0) {
      uint64_t generation = release_generation_;
      ++waiting_;
      changed_.notify_all();
      while (generation == release_generation_ && !closing_ && !service_->stopping())
        changed_.wait_for(lock, std::chrono::milliseconds(20));
      --waiting_;
      changed_.notify_all();
    }
  }
  if (service_->KeyOf(request).empty()) return FakeResponse::Text(403, "not signed in");
  const std::string& path = request.path;
  if (path == "album" && method == "POST") return HandleCreateAlbum(request);
  if (path == "album" && method == "PUT") return HandleChangeAlbum(request);
  if (method == "DELETE" && path.compare(0, 6, "album/") == 0) return HandleDeleteAlbum(request);
  if (path == "albums/declining") return HandleDeclineAlbum(request);
  if (path == "album/photos/deleting") return HandleDeletePhotos(request);
  if (path == "album/photos/moving") return HandleMovePhotos(request);
  if (path == "album/sharers/adding") return HandleSharers(request, true);
  if (path == "album/sharers/deleting") return HandleSharers(request, false);
  if (path.compare(0, 14, "album/sharers/") == 0) return HandleGetSharers(request);
  if (path == "photo/metadata") return HandleMetadata(request);
  if (path == "photo") return HandleUpdatePhoto(request);
  if (path == "thumbnails") return HandleThumbnails(request);
  if (path.compare(0, 13, "photo/dispay/") == 0) return HandleImage(request, false);
  if (path.compare(0, 14, "photo/oringal/") == 0) return HandleImage(request, true);
  if (path == "users/default/contacts" && method == "POST") return HandleAddContact(request);
  if (path == "users/default/contacts" && method == "PUT") return HandleModifyContact(request);
  if (path == "users/default/contacts" && method == "DELETE") return HandleDeleteContact(request);
  if (path == "users" && method == "GET") return HandleSearchUsers(request);
  return FakeResponse::Text(404, "no such path");
}

// State -------------------------------------------------------------------------

void LibraryService::AddAlbum(const std::string& album, const std::string& name,
                              const std::string& shared_path) {
  std::lock_guard<std::mutex> lock(mutex_);
  Album& entry = albums_[album];
  entry.name = name;
  entry.shared_path = shared_path;
}

bool LibraryService::HasAlbum(const std::string& album) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return albums_.count(album) != 0;
}

std::string LibraryService::AlbumName(const std::string& album) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = albums_.find(album);
  return found == albums_.end() ? std::string() : found->second.name;
}

std::string LibraryService::AlbumFace(const std::string& album) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = albums_.find(album);
  return found == albums_.end() ? std::string() : found->second.face;
}

void LibraryService::AddPhoto(const std::string& album, const FakePhoto& photo) {
  std::lock_guard<std::mutex> lock(mutex_);
  photos_[photo.id] = photo;
  if (!album.empty()) albums_[album].photos.push_back(photo.id);
}

std::vector<std::string> LibraryService::AlbumPhotos(const std::string& album) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = albums_.find(album);
  return found == albums_.end() ? std::vector<std::string>() : found->second.photos;
}

std::vector<std::string> LibraryService::ShareList(const std::string& album) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> ids;
  auto found = albums_.find(album);
  if (found != albums_.end())
    for (const auto& user : found->second.sharers) ids.push_back(user.first);
  return ids;
}

void LibraryService::SetShareList(const std::string& album,
                                  const std::vector<std::pair<std::string, std::string> >& users) {
  std::lock_guard<std::mutex> lock(mutex_);
  albums_[album].sharers = users;
}

void LibraryService::AddUser(const FakeUser& user) {
  std::lock_guard<std::mutex> lock(mutex_);
  users_.push_back(user);
}

size_t LibraryService::contact_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return contacts_.size();
}

bool LibraryService::HasContact(int64_t owner, int64_t contact) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return contacts_.count(std::make_pair(owner, contact)) != 0;
}

std::string LibraryService::ContactMemo(int64_t owner, int64_t contact) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = contacts_.find(std::make_pair(owner, contact));
  return found == contacts_.end() ? std::string() : found->second.memo;
}

void LibraryService::AddContact(int64_t owner, int64_t contact, const std::string& memo) {
  std::lock_guard<std::mutex> lock(mutex_);
  contacts_[std::make_pair(owner, contact)].memo = memo;
}

// Fault injection ------------------------------------------------------------------

void LibraryService::FailNext(const std::string& method, const std::string& path, int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_[method + " " + path].push_back(status);
}

void LibraryService::set_create_without_reply(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  create_without_reply_ = on;
}

void LibraryService::set_removed_size(const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  has_removed_size_ = true;
  removed_size_ = value;
}

void LibraryService::clear_removed_size() {
  std::lock_guard<std::mutex> lock(mutex_);
  has_removed_size_ = false;
}

void LibraryService::set_thumbnail_keys_last(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  thumbnail_keys_last_ = on;
}

void LibraryService::set_plain_images(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  plain_images_ = on;
}

void LibraryService::set_break_original(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  break_original_ = on;
}

void LibraryService::HoldRequests(const std::string& path_prefix) {
  std::lock_guard<std::mutex> lock(mutex_);
  hold_prefix_ = path_prefix;
}

void LibraryService::ReleaseRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  hold_prefix_.clear();
  ++release_generation_;
  changed_.notify_all();
}

int LibraryService::waiting_requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

bool LibraryService::WaitForWaitingRequests(int count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return waiting_ >= count; });
}

// Albums ---------------------------------------------------------------------------

FakeResponse LibraryService::HandleCreateAlbum(const FakeRequest& request) {
  Protobuf::Collection asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked) ||
      asked.id().size() != 16)
    return FakeResponse::Text(400, "bad collection");
  Protobuf::Collection reply = asked;
  reply.set_create_time(1700000000000LL);
  reply.set_owner_id(service_->UserOf(request));
  reply.set_shared_path("own/" + BytesToHex(asked.id()));
  bool without_reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Album& album = albums_[asked.id()];
    album.name = asked.name();
    album.shared_path = reply.shared_path();
    without_reply = create_without_reply_;
  }
  if (without_reply) return Ok();
  return MessageResponse(*service_, reply, service_->KeyOf(request));
}

FakeResponse LibraryService::HandleChangeAlbum(const FakeRequest& request) {
  Protobuf::Collection asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad collection");
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = albums_.find(asked.id());
  if (found == albums_.end()) return FakeResponse::Text(404, "no such album");
  if (asked.has_name()) found->second.name = asked.name();
  if (asked.has_face_photoid()) found->second.face = asked.face_photoid();
  return Ok();
}

FakeResponse LibraryService::HandleDeleteAlbum(const FakeRequest& request) {
  std::string id;
  if (!IdAfter(request, "album", &id)) return FakeResponse::Text(400, "bad album id");
  std::lock_guard<std::mutex> lock(mutex_);
  if (!albums_.erase(id)) return FakeResponse::Text(404, "no such album");
  return Ok();
}

FakeResponse LibraryService::HandleDeclineAlbum(const FakeRequest& request) {
  Protobuf::Collection asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad collection");
  std::lock_guard<std::mutex> lock(mutex_);
  if (!albums_.erase(asked.id())) return FakeResponse::Text(404, "no such album");
  return Ok();
}

FakeResponse LibraryService::HandleDeletePhotos(const FakeRequest& request) {
  Protobuf::CollectionPhotoList asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad photo list");
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = albums_.find(asked.collection_id());
  if (found == albums_.end()) return FakeResponse::Text(404, "no such album");
  std::vector<std::string>& photos = found->second.photos;
  for (const std::string& id : asked.photo_ids())
    photos.erase(std::remove(photos.begin(), photos.end(), id), photos.end());
  FakeResponse response = Ok();
  if (has_removed_size_) response.Header("removed_size", removed_size_);
  return response;
}

FakeResponse LibraryService::HandleMovePhotos(const FakeRequest& request) {
  std::string from, to;
  if (!HexToBytes(request.Query("from"), &from) || !HexToBytes(request.Query("to"), &to))
    return FakeResponse::Text(400, "from and to expected");
  Protobuf::IdList asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad id list");
  std::lock_guard<std::mutex> lock(mutex_);
  auto source = albums_.find(from);
  auto target = albums_.find(to);
  if (source == albums_.end() || target == albums_.end())
    return FakeResponse::Text(404, "no such album");
  for (const std::string& id : asked.id()) {
    std::vector<std::string>& photos = source->second.photos;
    photos.erase(std::remove(photos.begin(), photos.end(), id), photos.end());
    target->second.photos.push_back(id);
  }
  return Ok();
}

FakeResponse LibraryService::HandleSharers(const FakeRequest& request, bool add) {
  Protobuf::ShareToList asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad share list");
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = albums_.find(asked.id());
  if (found == albums_.end()) return FakeResponse::Text(404, "no such album");
  auto& sharers = found->second.sharers;
  for (const Protobuf::User& user : asked.share_to()) {
    auto same = [&](const std::pair<std::string, std::string>& entry) {
      return Lower(entry.first) == Lower(user.login_id()) &&
             Lower(entry.second) == Lower(user.account_type());
    };
    sharers.erase(std::remove_if(sharers.begin(), sharers.end(), same), sharers.end());
    if (add) sharers.emplace_back(user.login_id(), user.account_type());
  }
  return Ok();
}

FakeResponse LibraryService::HandleGetSharers(const FakeRequest& request) {
  std::string id;
  if (!IdAfter(request, "album/sharers", &id)) return FakeResponse::Text(400, "bad album id");
  Protobuf::ShareToList reply;
  reply.set_id(id);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = albums_.find(id);
    if (found == albums_.end()) return FakeResponse::Text(404, "no such album");
    if (request.Query("path") != found->second.shared_path)
      return FakeResponse::Text(403, "wrong path");
    for (const auto& entry : found->second.sharers) {
      Protobuf::User* user = reply.add_share_to();
      user->set_login_id(entry.first);
      user->set_account_type(entry.second);
    }
  }
  return MessageResponse(*service_, reply, service_->KeyOf(request));
}

// Photos -----------------------------------------------------------------------------

std::string LibraryService::WireData(const FakePhoto& photo, const std::string& plain) const {
  if (photo.key.empty()) return plain;
  std::string cipher;
  service_->Encrypt(photo.key, plain, &cipher);
  if (photo.corrupt_cipher) cipher.append("xyz");
  return cipher;
}

FakeResponse LibraryService::HandleMetadata(const FakeRequest& request) {
  Protobuf::IdList asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad id list");
  Protobuf::PhotoList reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& id : asked.id()) {
      auto found = photos_.find(id);
      if (found == photos_.end()) continue;
      Protobuf::Photo* photo = reply.add_photos();
      photo->set_id(id);
      photo->set_name(found->second.name);
      photo->set_lastmodify(1);
    }
  }
  return MessageResponse(*service_, reply, service_->KeyOf(request));
}

FakeResponse LibraryService::HandleUpdatePhoto(const FakeRequest& request) {
  Protobuf::Photo asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad photo");
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = photos_.find(asked.id());
  if (found == photos_.end()) return FakeResponse::Text(404, "no such photo");
  if (asked.has_name()) found->second.name = asked.name();
  return Ok();
}

FakeResponse LibraryService::HandleThumbnails(const FakeRequest& request) {
  Protobuf::IdList asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad id list");
  std::vector<PackageSectorSpec> data_sectors;
  Protobuf::PhotoEncryptKeyList keys;
  bool keys_last;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_last = thumbnail_keys_last_;
    for (const std::string& id : asked.id()) {
      auto found = photos_.find(id);
      if (found == photos_.end() || found->second.thumbnail.empty()) continue;
      if (!found->second.key.empty()) {
        Protobuf::PhotoEncryptKey* key = keys.add_encryptkeys();
        key->set_id(id);
        key->set_encryptkey(Base64Encode(found->second.key));
      }
      PackageSectorSpec sector;
      sector.name = BytesToHex(id);
      sector.content_type = "image/jpeg";
      sector.data = WireData(found->second, found->second.thumbnail);
      data_sectors.push_back(sector);
    }
  }
  PackageSectorSpec key_sector;
  key_sector.name = "keys";
  key_sector.content_type = kProtobufContentType;
  key_sector.class_name = "Protobuf.PhotoEncryptKeyList";
  keys.SerializePartialToString(&key_sector.data);
  std::vector<PackageSectorSpec> sectors;
  if (!keys_last) sectors.push_back(key_sector);
  sectors.insert(sectors.end(), data_sectors.begin(), data_sectors.end());
  if (keys_last) sectors.push_back(key_sector);
  return PackageResponse(*service_, sectors, service_->KeyOf(request));
}

FakeResponse LibraryService::HandleImage(const FakeRequest& request, bool original) {
  std::string id;
  if (!IdAfter(request, original ? "photo/oringal" : "photo/dispay", &id))
    return FakeResponse::Text(400, "bad photo id");
  FakePhoto photo;
  bool plain, broken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = photos_.find(id);
    if (found == photos_.end()) return FakeResponse::Text(404, "no such photo");
    photo = found->second;
    plain = plain_images_;
    broken = break_original_ && original;
  }
  const std::string& bytes = original ? photo.original : photo.display;
  if (bytes.empty()) return FakeResponse::Text(404, "no such image");
  if (plain) return FakeResponse::Bytes(200, "image/jpeg", bytes);

  std::vector<PackageSectorSpec> sectors;
  if (!photo.key.empty()) {
    Protobuf::PhotoEncryptKey key;
    key.set_id(id);
    key.set_encryptkey(Base64Encode(photo.key));
    PackageSectorSpec sector;
    sector.name = "key";
    sector.content_type = kProtobufContentType;
    sector.class_name = "Protobuf.PhotoEncryptKey";
    key.SerializePartialToString(&sector.data);
    sectors.push_back(sector);
  }
  PackageSectorSpec data;
  data.name = BytesToHex(id);
  data.content_type = "image/jpeg";
  data.data = WireData(photo, bytes);
  sectors.push_back(data);
  FakeResponse response = PackageResponse(*service_, sectors, service_->KeyOf(request));
  if (broken) {
    response.hang = true;
    response.hang_after = static_cast<int64_t>(response.body.size() - data.data.size() / 2);
  }
  return response;
}

// Contacts and users ------------------------------------------------------------------

FakeResponse LibraryService::HandleAddContact(const FakeRequest& request) {
  int64_t owner = 0, contact = 0;
  if (!ParseInt64(request.Query("userId"), &owner) ||
      !ParseInt64(request.Query("contactId"), &contact))
    return FakeResponse::Text(400, "userId and contactId expected");
  Protobuf::Contact reply;
  reply.set_ownerid(owner);
  reply.set_contractid(contact);
  reply.set_memo(request.Query("contactName"));
  reply.set_createtime(1700000000000LL);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ContactEntry& entry = contacts_[std::make_pair(owner, contact)];
    entry.memo = reply.memo();
    entry.create_time = reply.createtime();
    for (const FakeUser& user : users_) {
      if (user.user_id != contact) continue;
      reply.set_loginid(user.login_id);
      reply.set_accounttype(user.account_type);
    }
  }
  return MessageResponse(*service_, reply, service_->KeyOf(request));
}

FakeResponse LibraryService::HandleModifyContact(const FakeRequest& request) {
  Protobuf::Contact asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad contact");
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = contacts_.find(std::make_pair(asked.ownerid(), asked.contractid()));
  if (found == contacts_.end()) return FakeResponse::Text(404, "no such contact");
  found->second.memo = asked.memo();
  return Ok();
}

FakeResponse LibraryService::HandleDeleteContact(const FakeRequest& request) {
  int64_t owner = 0, contact = 0;
  if (!ParseInt64(request.Query("ownerId"), &owner) ||
      !ParseInt64(request.Query("contactId"), &contact))
    return FakeResponse::Text(400, "ownerId and contactId expected");
  std::lock_guard<std::mutex> lock(mutex_);
  if (!contacts_.erase(std::make_pair(owner, contact)))
    return FakeResponse::Text(404, "no such contact");
  return Ok();
}

FakeResponse LibraryService::HandleSearchUsers(const FakeRequest& request) {
  std::string keyword = Lower(request.Query("keyword"));
  Protobuf::AccountList reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const FakeUser& user : users_) {
      if (keyword.empty() || Lower(user.login_id).find(keyword) == std::string::npos) continue;
      Protobuf::Account* account = reply.add_accounts();
      account->set_user_id(user.user_id);
      account->set_login_id(user.login_id);
      account->set_account_type(user.account_type);
      if (!user.nick_name.empty()) account->set_nick_name(user.nick_name);
    }
  }
  return MessageResponse(*service_, reply, service_->KeyOf(request));
}

}  // namespace fake

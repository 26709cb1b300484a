/*
 * Answers the album, photo, thumbnail, contact and user-search requests of a fake service, over
 * data kept in a PhotoWorld. Requests enter through handlers registered by the constructor and
 * pass to Dispatch, which applies scripted failures and holds, checks sign-in and picks a Handle
 * method by path. Those methods parse the request message or query, read or change the world
 * through callbacks, and send back a plain "0", a message or a package of sectors. Tests work
 * beside this from their own threads: they seed and inspect the same world and set fault switches.
 * One mutex guards the switches, the user list and the call counters, and one condition variable
 * announces changes to the counters.
 */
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

// A method and path as given to AddHandler; the strings are literals, so the pointers stay valid
// for the whole run.
struct Route {
  const char* method;
  const char* path;
};

// Read by both the constructor and the destructor, so what is registered is also removed. Where a
// path carries an id, as in "album/<hex id>", the entry holds only the part before it. A new entry
// also needs a branch in Dispatch, or it is answered with 404, and the spelling must be the same
// here, in Dispatch and in the IdAfter calls.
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

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 127 can be.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The 16-byte id after "<prefix>/" in the request's path.
bool IdAfter(const FakeRequest& request, const std::string& prefix, std::string* id) {
  // The compare includes the slash, so the bare prefix is refused and substr below never starts
  // past the end. For "album" the id starts at index 6 and must be 32 hex digits. After a false
  // return *id may hold a partial result.
  if (request.path.compare(0, prefix.size() + 1, prefix + "/") != 0) return false;
  return HexToBytes(request.path.substr(prefix.size() + 1), id) && id->size() == 16;
}

// The reply for calls that succeed but have no message to return.
FakeResponse Ok() { return FakeResponse::Text(200, "0"); }

}  // namespace

// With a null world the object creates and owns a private one; otherwise the caller's world is
// used and must outlive this object, since only a raw pointer is kept. The handlers capture this,
// so the object must not be moved or freed while they are registered.
LibraryService::LibraryService(FakeService* service, PhotoWorld* world)
    : service_(service), own_world_(world ? nullptr : new PhotoWorld), world_(world) {
  if (!world_) world_ = own_world_.get();
  for (const Route& route : kRoutes) {
    std::string method = route.method;
    service_->AddHandler(route.method, route.path, [this, method](const FakeRequest& request) {
      {
        // Counted before any work starts, so the destructor can tell that a call is still using
        // this object. The lock is dropped again at once because Dispatch takes the same mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        ++active_calls_;
      }
      FakeResponse response = Dispatch(method, request);
      // Notified with the mutex held: the destructor cannot see the zero count, and so cannot
      // destroy changed_, until notify_all has returned.
      std::lock_guard<std::mutex> lock(mutex_);
      --active_calls_;
      changed_.notify_all();
      return response;
    });
  }
}

// The order matters. Handlers go first so that the routes stop leading here, then closing_ frees
// requests parked by HoldRequests, and only then does it wait for running calls to end. Without
// closing_, a held request that nobody released would block this wait.
LibraryService::~LibraryService() {
  for (const Route& route : kRoutes) service_->RemoveHandler(route.method, route.path);
  std::unique_lock<std::mutex> lock(mutex_);
  closing_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return active_calls_ == 0; });
}

// Faults come before the sign-in check, so a scripted failure or a hold also affects requests that
// would get 403. The method is the one the route was registered with.
FakeResponse LibraryService::Dispatch(const std::string& method, const FakeRequest& request) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The key uses the full request path, ids included, and not the route's prefix. A drained
    // queue stays in the map, hence the test for empty as well as for a missing entry.
    auto failure = failures_.find(method + " " + request.path);
    if (failure != failures_.end() && !failure->second.empty()) {
      int status = failure->second.front();
      failure->second.pop_front();
      return FakeResponse::Text(status, "failed on purpose");
    }
    if (!hold_prefix_.empty() && request.path.compare(0, hold_prefix_.size(), hold_prefix_) == 0) {
      // Remembering the generation lets a request leave after a release even if a new hold is set
      // before this thread wakes; testing hold_prefix_ instead would trap it again.
      uint64_t generation = release_generation_;
      ++waiting_;
      // Wakes WaitForWaitingRequests, which sleeps on the same condition variable.
      changed_.notify_all();
      // The wait is cut into 20 ms slices because stopping() is polled rather than relied on to
      // signal changed_. Once freed, the request goes on to be handled as usual.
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
  // The two exact paths must be tested before the "album/sharers/" prefix below, which would
  // otherwise take "adding" and "deleting" for album ids.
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
  // An existing album's record is copied first, so fields not set here, such as the face photo,
  // survive. The name and shared path are overwritten even when empty.
  Protobuf::Collection collection;
  if (!world_->WithAlbum(album, [&](int64_t, FakeUserWorld*, FakeCollection* found) {
        collection = found->collection;
      })) {
    collection.set_id(album);
  }
  collection.set_name(name);
  collection.set_shared_path(shared_path);
  if (!world_->WithAlbum(album, [&](int64_t, FakeUserWorld*, FakeCollection* found) {
        found->collection = collection;
      }))
    world_->PutAlbum(owner_, collection);
}

// The callback does nothing; the answer is WithAlbum's own result, which tells whether the album
// was found.
bool LibraryService::HasAlbum(const std::string& album) const {
  return world_->WithAlbum(album, [](int64_t, FakeUserWorld*, FakeCollection*) {});
}

// Empty both for an unknown album and for one without a name; use HasAlbum to tell them apart.
std::string LibraryService::AlbumName(const std::string& album) const {
  std::string name;
  world_->WithAlbum(album, [&](int64_t, FakeUserWorld*, FakeCollection* found) {
    name = found->collection.name();
  });
  return name;
}

std::string LibraryService::AlbumFace(const std::string& album) const {
  std::string face;
  world_->WithAlbum(album, [&](int64_t, FakeUserWorld*, FakeCollection* found) {
    face = found->collection.face_photoid();
  });
  return face;
}

// Content is stored apart from albums, so an empty album id adds a photo that can be fetched by id
// but is listed nowhere. Ids are appended without a duplicate check: adding the same photo twice
// lists it twice.
void LibraryService::AddPhoto(const std::string& album, const FakePhoto& photo) {
  world_->PutContent(photo);
  if (album.empty()) return;
  // Checked first because AddAlbum on an existing album would replace its name with the empty one.
  if (!HasAlbum(album)) AddAlbum(album, std::string());
  world_->WithAlbum(album, [&](int64_t, FakeUserWorld*, FakeCollection* found) {
    found->photo_ids.push_back(photo.id);
  });
}

std::vector<std::string> LibraryService::AlbumPhotos(const std::string& album) const {
  std::vector<std::string> photos;
  world_->WithAlbum(
      album, [&](int64_t, FakeUserWorld*, FakeCollection* found) { photos = found->photo_ids; });
  return photos;
}

// Gives login ids only, in list order; account types are left out.
std::vector<std::string> LibraryService::ShareList(const std::string& album) const {
  std::vector<std::string> ids;
  world_->WithAlbum(album, [&](int64_t, FakeUserWorld*, FakeCollection* found) {
    for (const Protobuf::User& user : found->sharers) ids.push_back(user.login_id());
  });
  return ids;
}

// Replaces the whole list. Each pair is a login id and an account type, stored as given, without
// the case-insensitive duplicate removal that HandleSharers does. The share listener is not
// called.
void LibraryService::SetShareList(const std::string& album,
                                  const std::vector<std::pair<std::string, std::string> >& users) {
  if (!HasAlbum(album)) AddAlbum(album, std::string());
  world_->WithAlbum(album, [&](int64_t, FakeUserWorld*, FakeCollection* found) {
    found->sharers.clear();
    for (const auto& entry : users) {
      Protobuf::User user;
      user.set_login_id(entry.first);
      user.set_account_type(entry.second);
      found->sharers.push_back(user);
    }
  });
}

// Users added here are what HandleSearchUsers searches and where HandleAddContact looks up login
// details.
void LibraryService::AddUser(const FakeUser& user) {
  std::lock_guard<std::mutex> lock(mutex_);
  users_.push_back(user);
}

namespace {

// Returns the first match or null. The pointer leads into the world's own list, so use it only
// inside the callback that supplied the world and before the list grows or shrinks.
Protobuf::Contact* FindContact(FakeUserWorld* world, int64_t contact) {
  for (Protobuf::Contact& entry : world->contacts)
    if (entry.contractid() == contact) return &entry;
  return nullptr;
}

}  // namespace

// Sums over every user, so a person in two users' lists counts twice.
size_t LibraryService::contact_count() const {
  size_t count = 0;
  world_->ForEachUser([&](int64_t, FakeUserWorld* world) { count += world->contacts.size(); });
  return count;
}

bool LibraryService::HasContact(int64_t owner, int64_t contact) const {
  bool found = false;
  world_->With(owner,
               [&](FakeUserWorld* world) { found = FindContact(world, contact) != nullptr; });
  return found;
}

// Empty when there is no such contact as well as when its memo is empty.
std::string LibraryService::ContactMemo(int64_t owner, int64_t contact) const {
  std::string memo;
  world_->With(owner, [&](FakeUserWorld* world) {
    if (Protobuf::Contact* found = FindContact(world, contact)) memo = found->memo();
  });
  return memo;
}

void LibraryService::AddContact(int64_t owner, int64_t contact, const std::string& memo) {
  world_->With(owner, [&](FakeUserWorld* world) {
    Protobuf::Contact* found = FindContact(world, contact);
    if (!found) {
      world->contacts.emplace_back();
      // Taken after the entry is in the list, so that the setters below change the stored contact
      // and not a copy.
      found = &world->contacts.back();
      found->set_ownerid(owner);
      found->set_contractid(contact);
    }
    found->set_memo(memo);
  });
}

// Fault injection ------------------------------------------------------------------

void LibraryService::FailNext(const std::string& method, const std::string& path, int status) {
  // Failures for one method and path queue up and are used once each, in order: after 500 and then
  // 503 for "PUT" and "photo", the first such request gets 500, the second 503 and the third is
  // handled normally.
  std::lock_guard<std::mutex> lock(mutex_);
  failures_[method + " " + path].push_back(status);
}

void LibraryService::set_create_without_reply(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  create_without_reply_ = on;
}

void LibraryService::set_removed_size(const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A separate flag, so that an empty value can still be sent as a header; clear_removed_size
  // drops the header altogether.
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

// Affects requests that reach the check from now on; those already waiting stay until
// ReleaseRequests. An empty prefix holds nothing.
void LibraryService::HoldRequests(const std::string& path_prefix) {
  std::lock_guard<std::mutex> lock(mutex_);
  hold_prefix_ = path_prefix;
}

// Clears the prefix as well as raising the generation, so later requests pass too. The generation
// frees the ones already waiting.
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

// Lets a test know that requests have really been parked before it acts. True as soon as at least
// count are waiting, false if the limit passes first.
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
  // The reply starts as a copy of the request, so whatever the client sent is echoed and stored;
  // only the three fields below are set by the service.
  Protobuf::Collection reply = asked;
  // A constant instead of the clock keeps replies the same from run to run.
  reply.set_create_time(1700000000000LL);
  reply.set_owner_id(service_->UserOf(request));
  // HandleGetSharers later demands this exact value as the "path" query. An id of sixteen 0x0A
  // bytes gives "own/" followed by "0A" sixteen times.
  reply.set_shared_path("own/" + BytesToHex(asked.id()));
  world_->PutAlbum(service_->UserOf(request), reply);
  bool without_reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    without_reply = create_without_reply_;
  }
  // The album is already stored at this point, so the client sees success without the collection
  // it asked for while the album does exist.
  if (without_reply) return Ok();
  return MessageResponse(*service_, reply, service_->KeyOf(request));
}

FakeResponse LibraryService::HandleChangeAlbum(const FakeRequest& request) {
  Protobuf::Collection asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad collection");
  if (!world_->WithAlbum(asked.id(), [&](int64_t, FakeUserWorld*, FakeCollection* found) {
        // Only fields present in the request are changed, so sending just a face photo leaves the
        // name alone.
        if (asked.has_name()) found->collection.set_name(asked.name());
        if (asked.has_face_photoid()) found->collection.set_face_photoid(asked.face_photoid());
      }))
    return FakeResponse::Text(404, "no such album");
  return Ok();
}

// Removes the album (or, for one shared with the requester, the requester's
// copy) from the world; false when no one holds it.
static bool RemoveAlbumFromWorld(PhotoWorld* world, const std::string& id) {
  // The callback only notes who holds the album; the removal follows once WithAlbum has returned,
  // so the record is not erased while the callback is using it.
  int64_t owner = 0;
  if (!world->WithAlbum(id, [&](int64_t user, FakeUserWorld*, FakeCollection*) { owner = user; }))
    return false;
  world->RemoveAlbum(owner, id);
  return true;
}

// Removes the copies of an album shared with users (the owner's is gone).
static void RemoveSharedCopies(PhotoWorld* world, const std::string& id) {
  world->ForEachUser([&](int64_t, FakeUserWorld* user_world) {
    auto& shared = user_world->shared_albums;
    shared.erase(
        std::remove_if(shared.begin(), shared.end(),
                       [&](const FakeCollection& entry) { return entry.collection.id() == id; }),
        shared.end());
  });
}

FakeResponse LibraryService::HandleDeleteAlbum(const FakeRequest& request) {
  std::string id;
  if (!IdAfter(request, "album", &id)) return FakeResponse::Text(400, "bad album id");
  if (!RemoveAlbumFromWorld(world_, id)) return FakeResponse::Text(404, "no such album");
  // Those it was shared with lose it too.
  RemoveSharedCopies(world_, id);
  return Ok();
}

FakeResponse LibraryService::HandleDeclineAlbum(const FakeRequest& request) {
  Protobuf::Collection asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad collection");
  // The requester's own copy of an album shared with him goes; the owner
  // keeps the album.
  bool declined = false;
  world_->With(service_->UserOf(request), [&](FakeUserWorld* user_world) {
    auto& shared = user_world->shared_albums;
    const auto end = std::remove_if(shared.begin(), shared.end(), [&](const FakeCollection& e) {
      return e.collection.id() == asked.id();
    });
    // Must be read before the erase, which invalidates the iterator.
    declined = end != shared.end();
    shared.erase(end, shared.end());
  });
  if (declined) return Ok();
  if (!RemoveAlbumFromWorld(world_, asked.id())) return FakeResponse::Text(404, "no such album");
  return Ok();
}

// Takes ids out of the album only; the photo content stays in the world. Ids that are not in the
// album are ignored, and an id listed more than once loses all its entries.
FakeResponse LibraryService::HandleDeletePhotos(const FakeRequest& request) {
  Protobuf::CollectionPhotoList asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad photo list");
  if (!world_->WithAlbum(
          asked.collection_id(), [&](int64_t, FakeUserWorld*, FakeCollection* found) {
            std::vector<std::string>& photos = found->photo_ids;
            for (const std::string& id : asked.photo_ids())
              photos.erase(std::remove(photos.begin(), photos.end(), id), photos.end());
          }))
    return FakeResponse::Text(404, "no such album");
  FakeResponse response = Ok();
  std::lock_guard<std::mutex> lock(mutex_);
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
  // Both albums are checked before either is changed, so a missing target does not cost the source
  // its photos.
  if (!HasAlbum(from) || !HasAlbum(to)) return FakeResponse::Text(404, "no such album");
  world_->WithAlbum(from, [&](int64_t, FakeUserWorld*, FakeCollection* source) {
    for (const std::string& id : asked.id())
      source->photo_ids.erase(std::remove(source->photo_ids.begin(), source->photo_ids.end(), id),
                              source->photo_ids.end());
  });
  // The ids are appended in request order, whether or not the source had them. With the same album
  // as source and target they move to the end: moving 1 within 1, 2, 3 leaves 2, 3, 1.
  world_->WithAlbum(to, [&](int64_t, FakeUserWorld*, FakeCollection* target) {
    for (const std::string& id : asked.id()) target->photo_ids.push_back(id);
  });
  return Ok();
}

// Serves both adding and deleting. Users are matched by login id and account type together,
// ignoring case.
FakeResponse LibraryService::HandleSharers(const FakeRequest& request, bool add) {
  Protobuf::ShareToList asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad share list");
  int64_t owner = 0;
  FakeCollection shared;
  if (!world_->WithAlbum(asked.id(), [&](int64_t user, FakeUserWorld*, FakeCollection* found) {
        // Has to come before the loop, whose own variable named user hides this id.
        owner = user;
        auto& sharers = found->sharers;
        for (const Protobuf::User& user : asked.share_to()) {
          auto same = [&](const Protobuf::User& entry) {
            return Lower(entry.login_id()) == Lower(user.login_id()) &&
                   Lower(entry.account_type()) == Lower(user.account_type());
          };
          // Removing a match first, even when adding, keeps one entry per user: adding "ANN" after
          // "ann" of the same account type leaves only "ANN", at the end of the list.
          sharers.erase(std::remove_if(sharers.begin(), sharers.end(), same), sharers.end());
          if (add) {
            Protobuf::User entry;
            entry.set_login_id(user.login_id());
            entry.set_account_type(user.account_type());
            sharers.push_back(entry);
          }
        }
        // Copied after the loop, so the listener gets the album with its updated sharers.
        shared = *found;
      }))
    return FakeResponse::Text(404, "no such album");
  // Called once for each user in the request, after WithAlbum has returned and without the mutex.
  // That includes users who were not on the list when deleting.
  if (share_listener_) {
    for (const Protobuf::User& user : asked.share_to()) share_listener_(owner, shared, user, add);
  }
  return Ok();
}

FakeResponse LibraryService::HandleGetSharers(const FakeRequest& request) {
  std::string id;
  if (!IdAfter(request, "album/sharers", &id)) return FakeResponse::Text(400, "bad album id");
  Protobuf::ShareToList reply;
  reply.set_id(id);
  bool right_path = false;
  if (!world_->WithAlbum(id, [&](int64_t, FakeUserWorld*, FakeCollection* found) {
        // The result is kept and judged after the lookup, so an unknown album gives 404 and a
        // known one with the wrong path gives 403.
        right_path = request.Query("path") == found->collection.shared_path();
        for (const Protobuf::User& entry : found->sharers) {
          Protobuf::User* user = reply.add_share_to();
          user->set_login_id(entry.login_id());
          user->set_account_type(entry.account_type());
        }
      }))
    return FakeResponse::Text(404, "no such album");
  if (!right_path) return FakeResponse::Text(403, "wrong path");
  return MessageResponse(*service_, reply, service_->KeyOf(request));
}

// Photos -----------------------------------------------------------------------------

std::string LibraryService::WireData(const FakePhoto& photo, const std::string& plain) const {
  // A photo without a key travels unencrypted, and corrupt_cipher then has no effect. Otherwise
  // corruption means three extra bytes after the cipher text.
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
  int64_t user = service_->UserOf(request);
  // A private copy of the requester's world, so the records can be read in the loop without a
  // callback.
  FakeUserWorld world = world_->Snapshot(user);
  for (const std::string& id : asked.id()) {
    auto record = world.photos.find(id);
    // The user's own record wins. Without one, a minimal record is built from the shared content,
    // and an id known to neither is left out, so the reply can be shorter than the request.
    if (record != world.photos.end()) {
      *reply.add_photos() = record->second;
      continue;
    }
    FakePhoto content;
    if (!world_->Content(id, &content)) continue;
    Protobuf::Photo* photo = reply.add_photos();
    photo->set_id(id);
    photo->set_name(content.name);
    photo->set_lastmodify(1);
  }
  return MessageResponse(*service_, reply, service_->KeyOf(request));
}

FakeResponse LibraryService::HandleUpdatePhoto(const FakeRequest& request) {
  Protobuf::Photo asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad photo");
  // A new name goes both to the content and to every user's record, since HandleMetadata may
  // answer from either. Finding the photo in one of them is enough to avoid 404.
  bool found = world_->ChangeContent(asked.id(), [&](FakePhoto* photo) {
    if (asked.has_name()) photo->name = asked.name();
  });
  world_->ForEachUser([&](int64_t, FakeUserWorld* world) {
    auto record = world->photos.find(asked.id());
    if (record == world->photos.end()) return;
    found = true;
    if (asked.has_name()) record->second.set_name(asked.name());
    // A note or a turn changes the record as the service keeps it.
    if (asked.has_comment()) record->second.set_comment(asked.comment());
    if (asked.has_orientation()) record->second.set_orientation(asked.orientation());
  });
  if (!found) return FakeResponse::Text(404, "no such photo");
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
  }
  for (const std::string& id : asked.id()) {
    FakePhoto photo;
    // Skipped before its key is added, so the key list never names a photo that has no data sector
    // here.
    if (!world_->Content(id, &photo) || photo.thumbnail.empty()) continue;
    if (!photo.key.empty()) {
      Protobuf::PhotoEncryptKey* key = keys.add_encryptkeys();
      key->set_id(id);
      key->set_encryptkey(Base64Encode(photo.key));
    }
    PackageSectorSpec sector;
    sector.name = BytesToHex(id);
    sector.content_type = "image/jpeg";
    sector.data = WireData(photo, photo.thumbnail);
    data_sectors.push_back(sector);
  }
  PackageSectorSpec key_sector;
  key_sector.name = "keys";
  key_sector.content_type = kProtobufContentType;
  key_sector.class_name = "Protobuf.PhotoEncryptKeyList";
  // The partial form does not fail on unset required fields. The sector is sent even when no photo
  // has a key, with an empty list.
  keys.SerializePartialToString(&key_sector.data);
  std::vector<PackageSectorSpec> sectors;
  // For photos A and B the order is keys, A, B, or A, B, keys when the switch is on, which makes a
  // client meet the data before the key that opens it.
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
  if (!world_->Content(id, &photo)) return FakeResponse::Text(404, "no such photo");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Both switches are copied under one lock, so a change made during the request cannot affect
    // it halfway. Breaking applies to originals only.
    plain = plain_images_;
    broken = break_original_ && original;
  }
  const std::string& bytes = original ? photo.original : photo.display;
  if (bytes.empty()) return FakeResponse::Text(404, "no such image");
  // Sends the stored bytes with no package and no encryption, even for a photo with a key. As this
  // returns early, set_break_original has no effect on plain images.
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
    // The image is the last sector, so half its size is counted back from the end of the body:
    // with a body of 1000 bytes and image data of 600, the value is 1000 - 300 = 700.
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
    // Login details are filled in only when the contact is a known user; an unknown one is still
    // stored, without them. If several users share the id, the last one wins. The lock ends before
    // the world is touched.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const FakeUser& user : users_) {
      if (user.user_id != contact) continue;
      reply.set_loginid(user.login_id);
      reply.set_accounttype(user.account_type);
    }
  }
  world_->With(owner, [&](FakeUserWorld* world) {
    // Adding an existing contact replaces the whole entry, memo included, instead of making a
    // second one.
    if (Protobuf::Contact* found = FindContact(world, contact))
      *found = reply;
    else
      world->contacts.push_back(reply);
  });
  return MessageResponse(*service_, reply, service_->KeyOf(request));
}

FakeResponse LibraryService::HandleModifyContact(const FakeRequest& request) {
  Protobuf::Contact asked;
  if (!ParseRequestMessage(*service_, request, service_->KeyOf(request), &asked))
    return FakeResponse::Text(400, "bad contact");
  bool found = false;
  world_->With(asked.ownerid(), [&](FakeUserWorld* world) {
    Protobuf::Contact* entry = FindContact(world, asked.contractid());
    if (!entry) return;
    found = true;
    // Set without a presence check, unlike the fields in HandleChangeAlbum: a request with no memo
    // empties the stored one.
    entry->set_memo(asked.memo());
  });
  if (!found) return FakeResponse::Text(404, "no such contact");
  return Ok();
}

FakeResponse LibraryService::HandleDeleteContact(const FakeRequest& request) {
  int64_t owner = 0, contact = 0;
  // The owner is named "ownerId" here but "userId" when adding a contact.
  if (!ParseInt64(request.Query("ownerId"), &owner) ||
      !ParseInt64(request.Query("contactId"), &contact))
    return FakeResponse::Text(400, "ownerId and contactId expected");
  bool found = false;
  world_->With(owner, [&](FakeUserWorld* world) {
    auto& contacts = world->contacts;
    auto entry = std::find_if(contacts.begin(), contacts.end(), [&](const Protobuf::Contact& c) {
      return c.contractid() == contact;
    });
    if (entry == contacts.end()) return;
    found = true;
    contacts.erase(entry);
  });
  if (!found) return FakeResponse::Text(404, "no such contact");
  return Ok();
}

FakeResponse LibraryService::HandleSearchUsers(const FakeRequest& request) {
  std::string keyword = Lower(request.Query("keyword"));
  Protobuf::AccountList reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const FakeUser& user : users_) {
      // A case-insensitive substring match on the login id alone: "Ann" finds "joanna". An empty
      // keyword would match everyone, so it is made to match no one and gives an empty list.
      if (keyword.empty() || Lower(user.login_id).find(keyword) == std::string::npos) continue;
      Protobuf::Account* account = reply.add_accounts();
      account->set_user_id(user.user_id);
      account->set_login_id(user.login_id);
      account->set_account_type(user.account_type);
      // Left unset when empty, so the client sees the field as absent and not as an empty name.
      if (!user.nick_name.empty()) account->set_nick_name(user.nick_name);
    }
  }
  return MessageResponse(*service_, reply, service_->KeyOf(request));
}

}  // namespace fake

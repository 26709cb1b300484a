/*
 * Keeps an in-memory set of albums, events, photos and contacts per user and answers a client's
 * sync requests from it, with holds, delays and failures that can be switched on per kind of
 * request. A request enters through SyncService::Handle, which waits while its kind is held,
 * counts it, then sends either a prepared failure or the result of Answer. Answer copies what it
 * needs out of PhotoWorld and wraps it in a message under the session's key. PhotoWorld and
 * SyncService each guard their state with their own mutex, and the callbacks given to PhotoWorld
 * run while its mutex is held.
 */
#include "tests/fake_service/sync_handlers.h"

#include <algorithm>
#include <chrono>

#include "tests/fake_service/handler_util.h"
#include "tests/fake_service/message_handlers.h"

namespace fake {

namespace {

// One table row per registered handler. The constructor and the destructor of SyncService both
// walk the table, so a new row is registered and removed without further code. The external kinds
// have no row, as Handle derives them from the query.
struct Route {
  const char* method;
  const char* path;
  SyncService::Request kind;
};

// "albums" and "photos" carry two kinds each; the query tells them apart.
const Route kRoutes[] = {
    {"GET", "albums", SyncService::Request::kAlbums},
    {"GET", "photos", SyncService::Request::kChangedPhotos},
    {"GET", "album/photos", SyncService::Request::kAlbumPhotos},
    {"GET", "album/sharers", SyncService::Request::kSharers},
    {"PUT", "photo/metadata", SyncService::Request::kMetadata},
    {"GET", "users/default/contacts", SyncService::Request::kContacts},
    {"GET", "event/photoIds", SyncService::Request::kEventPhotos},
};

// The 16-byte id of the last path segment (32 hex digits); false otherwise.
bool IdFromPath(const std::string& path, std::string* id) {
  // A path without a slash is taken whole. The length test comes first, so 32 digits give exactly
  // 16 bytes, the form in which ids are compared below.
  size_t slash = path.rfind('/');
  std::string hex = slash == std::string::npos ? path : path.substr(slash + 1);
  if (hex.size() != 32) return false;
  return HexToBytes(hex, id);
}

// The result points into the vector and is valid until entries are added to or erased from it.
// With duplicate ids the first one is returned; null means no match.
FakeCollection* FindIn(std::vector<FakeCollection>* list, const std::string& id) {
  for (FakeCollection& entry : *list) {
    if (entry.collection.id() == id) return &entry;
  }
  return nullptr;
}

}  // namespace

// FakeUserWorld --------------------------------------------------------------

FakeCollection* FakeUserWorld::FindAlbum(const std::string& id) {
  // The user's own albums win over shared ones with the same id. Events are not searched, so
  // callers that accept both try FindEvent next.
  FakeCollection* album = FindIn(&albums, id);
  return album ? album : FindIn(&shared_albums, id);
}

FakeCollection* FakeUserWorld::FindEvent(const std::string& id) { return FindIn(&events, id); }

// PhotoHolders ---------------------------------------------------------------

PhotoHolders::PhotoHolders(const FakeUserWorld& world) {
  // Only albums are read here. A photo that is held by an event alone counts as being in no album.
  for (const FakeCollection& album : world.albums)
    own_.insert(album.photo_ids.begin(), album.photo_ids.end());
  for (const FakeCollection& album : world.shared_albums)
    shared_.insert(album.photo_ids.begin(), album.photo_ids.end());
}

bool PhotoHolders::IsShared(const std::string& photo_id) const {
  return shared_.count(photo_id) != 0;
}

// A photo in no album counts as own, so it is still reported to its user. One in both kinds of
// album is own and shared at once; one in shared albums alone is not own.
bool PhotoHolders::IsOwn(const std::string& photo_id) const {
  return own_.count(photo_id) != 0 || !IsShared(photo_id);
}

// PhotoWorld -----------------------------------------------------------------

void PhotoWorld::With(int64_t user, const std::function<void(FakeUserWorld*)>& change) {
  // The callback runs under mutex_, which is not recursive, so it must not call PhotoWorld's
  // methods, and it must not keep the pointer afterwards. An unknown user gets an empty world
  // here, even when the callback merely reads.
  std::lock_guard<std::mutex> lock(mutex_);
  change(&users_[user]);
}

// Returns a copy that later changes do not touch. It uses find, not operator[], so asking for an
// unknown user gives an empty world without adding one.
FakeUserWorld PhotoWorld::Snapshot(int64_t user) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = users_.find(user);
  return it == users_.end() ? FakeUserWorld() : it->second;
}

// A collection type of 10 or more puts the album in shared_albums, a lower one in albums. When the
// list stays the same only the collection is replaced, so the photo ids and sharers survive; they
// also survive a move, for instance from type 1 to type 10.
void PhotoWorld::PutAlbum(int64_t user, const Protobuf::Collection& album) {
  With(user, [&](FakeUserWorld* world) {
    if (FakeCollection* existing = world->FindAlbum(album.id())) {
      bool was_shared = existing->collection.type() >= 10;
      if (was_shared == (album.type() >= 10)) {
        existing->collection = album;
        return;
      }
      // The album moves to the other list.
      FakeCollection moved = *existing;
      // The entry was copied before the erase because |existing| points into the vector that is
      // about to change.
      moved.collection = album;
      std::vector<FakeCollection>& from = was_shared ? world->shared_albums : world->albums;
      // The pointer difference gives the entry's index, which holds only if the entry is in the
      // list its type calls for. Code that changes a type through With must therefore move the
      // entry too.
      from.erase(from.begin() + (existing - from.data()));
      (album.type() >= 10 ? world->shared_albums : world->albums).push_back(moved);
      return;
    }
    FakeCollection entry;
    entry.collection = album;
    (album.type() >= 10 ? world->shared_albums : world->albums).push_back(entry);
  });
}

// The photos themselves stay in the world. A photo whose last shared album goes away is in no
// shared album any more and so counts as own from then on.
void PhotoWorld::RemoveAlbum(int64_t user, const std::string& album_id) {
  With(user, [&](FakeUserWorld* world) {
    for (std::vector<FakeCollection>* list : {&world->albums, &world->shared_albums}) {
      list->erase(std::remove_if(list->begin(), list->end(),
                                 [&](const FakeCollection& entry) {
                                   return entry.collection.id() == album_id;
                                 }),
                  list->end());
    }
  });
}

// Stores or replaces the photo, then adds its id to the named albums or events. Unknown album ids
// are skipped and an id already present is not added twice. Albums that are not named keep the
// photo if they had it.
void PhotoWorld::PutPhoto(int64_t user, const Protobuf::Photo& photo,
                          const std::vector<std::string>& album_ids) {
  With(user, [&](FakeUserWorld* world) {
    world->photos[photo.id()] = photo;
    for (const std::string& album_id : album_ids) {
      FakeCollection* album = world->FindAlbum(album_id);
      if (!album) album = world->FindEvent(album_id);
      if (!album) continue;
      if (std::find(album->photo_ids.begin(), album->photo_ids.end(), photo.id()) ==
          album->photo_ids.end())
        album->photo_ids.push_back(photo.id());
    }
  });
}

// Drops the id from the album or event alone; the photo's own entry remains. An unknown album is
// ignored.
void PhotoWorld::RemovePhotoFromAlbum(int64_t user, const std::string& album_id,
                                      const std::string& photo_id) {
  With(user, [&](FakeUserWorld* world) {
    FakeCollection* album = world->FindAlbum(album_id);
    if (!album) album = world->FindEvent(album_id);
    if (!album) return;
    album->photo_ids.erase(std::remove(album->photo_ids.begin(), album->photo_ids.end(), photo_id),
                           album->photo_ids.end());
  });
}

void PhotoWorld::SetSharers(int64_t user, const std::string& album_id,
                            const std::vector<Protobuf::User>& sharers) {
  With(user, [&](FakeUserWorld* world) {
    // Events are not looked up here, and an unknown album id changes nothing.
    if (FakeCollection* album = world->FindAlbum(album_id)) album->sharers = sharers;
  });
}

void PhotoWorld::SetContacts(int64_t user, const std::vector<Protobuf::Contact>& contacts) {
  With(user, [&](FakeUserWorld* world) { world->contacts = contacts; });
}

// Unlike PutAlbum, this replaces the photo ids as well as the collection.
void PhotoWorld::PutEvent(int64_t user, const Protobuf::Collection& event,
                          const std::vector<std::string>& photo_ids) {
  With(user, [&](FakeUserWorld* world) {
    FakeCollection* existing = world->FindEvent(event.id());
    if (!existing) {
      world->events.emplace_back();
      existing = &world->events.back();
    }
    existing->collection = event;
    existing->photo_ids = photo_ids;
  });
}

// The first pass looks through the users' own albums and events, the second through shared albums.
// If one user owns an album that another has as shared, |change| gets the owner's entry. It runs
// at most once, under mutex_, so it must not call back into PhotoWorld.
bool PhotoWorld::WithAlbum(
    const std::string& album_id,
    const std::function<void(int64_t, FakeUserWorld*, FakeCollection*)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (bool shared : {false, true}) {
    for (auto& user : users_) {
      FakeUserWorld& world = user.second;
      FakeCollection* found =
          shared ? FindIn(&world.shared_albums, album_id) : FindIn(&world.albums, album_id);
      if (!found && !shared) found = world.FindEvent(album_id);
      if (found) {
        change(user.first, &world, found);
        return true;
      }
    }
  }
  return false;
}

// The mutex is held across the whole walk, so |change| must not call PhotoWorld's methods.
void PhotoWorld::ForEachUser(const std::function<void(int64_t, FakeUserWorld*)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& user : users_) change(user.first, &user.second);
}

void PhotoWorld::PutContent(const FakePhoto& photo) {
  std::lock_guard<std::mutex> lock(mutex_);
  contents_[photo.id] = photo;
}

void PhotoWorld::PutContent(FakePhoto&& photo) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The id is copied out before |photo| is moved from.
  const std::string id = photo.id;
  contents_[id] = std::move(photo);
}

// Stored content wins over the generator. False means that nothing is stored and that the
// generator is unset or declined.
bool PhotoWorld::Content(const std::string& photo_id, FakePhoto* photo) const {
  std::function<bool(const std::string&, FakePhoto*)> generator;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = contents_.find(photo_id);
    if (found != contents_.end()) {
      *photo = found->second;
      return true;
    }
    // Calling a copy lets the generator take its time, or use PhotoWorld itself, without blocking
    // on mutex_, and lets it be replaced during the call.
    generator = generator_;
  }
  // Made outside the lock: nothing is kept.
  return generator && generator(photo_id, photo);
}

// Works on stored content alone; for an id that just the generator can supply it returns false.
bool PhotoWorld::ChangeContent(const std::string& photo_id,
                               const std::function<void(FakePhoto*)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = contents_.find(photo_id);
  if (found == contents_.end()) return false;
  change(&found->second);
  return true;
}

void PhotoWorld::set_content_generator(
    std::function<bool(const std::string& id, FakePhoto*)> generator) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty function switches generating off, since Content tests it before the call.
  generator_ = std::move(generator);
}

// SyncService ----------------------------------------------------------------

SyncService::SyncService(FakeService* service, PhotoWorld* world)
    : service_(service), world_(world) {
  // The handlers capture |this|, which is why the destructor has to remove them. |service| and
  // |world| are kept as plain pointers and must outlive this object.
  for (const Route& route : kRoutes) {
    Request kind = route.kind;
    service_->AddHandler(route.method, route.path, [this, kind](const FakeRequest& request) {
      return Handle(kind, request);
    });
  }
}

SyncService::~SyncService() {
  for (const Route& route : kRoutes) service_->RemoveHandler(route.method, route.path);
  std::lock_guard<std::mutex> lock(mutex_);
  // Emptying the set ends the wait condition in Handle for every kind, and the notify wakes the
  // waiting threads.
  held_.clear();
  released_.notify_all();
}

// Replaces an earlier rule for the same kind. A positive |times| is the number of requests to
// fail, zero fails none, and a negative value fails them until the rule is replaced or cleared.
// |status| matters for Failure::kStatus alone.
void SyncService::Fail(Request kind, Failure failure, int status, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  FailureRule& rule = failures_[kind];
  rule.failure = failure;
  rule.status = status;
  rule.times = times;
}

void SyncService::ClearFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.clear();
}

// Zero or less removes the delay.
void SyncService::Delay(Request kind, int delay_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (delay_ms > 0)
    delays_[kind] = delay_ms;
  else
    delays_.erase(kind);
}

// Requests of this kind now wait in Handle. The external kinds are separate, so holding kAlbums
// does not hold kExternalAlbums.
void SyncService::Hold(Request kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  held_.insert(kind);
}

void SyncService::Release(Request kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  held_.erase(kind);
  // One condition variable serves all kinds, so all waiters are woken; those whose kind is still
  // held go back to waiting.
  released_.notify_all();
}

// A request that is not held raises and lowers its number without letting go of the mutex, so it
// does not show up here. A caller can poll this to learn that a held request has arrived.
int SyncService::waiting(Request kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = waiting_.find(kind);
  return it == waiting_.end() ? 0 : it->second;
}

// Counts requests that got past the hold, including those failed on purpose or refused for want of
// a sign-in. The reply may not have been sent yet.
int SyncService::count(Request kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = counts_.find(kind);
  return it == counts_.end() ? 0 : it->second;
}

// With times = 2 two requests fail, the number reaches 0 and the third is answered normally. A
// negative number is not counted down.
bool SyncService::TakeFailure(Request kind, FailureRule* rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = failures_.find(kind);
  if (it == failures_.end() || it->second.times == 0) return false;
  *rule = it->second;
  if (it->second.times > 0) --it->second.times;
  return true;
}

FakeResponse SyncService::FailureResponse(const FailureRule& rule, const FakeRequest& request) {
  switch (rule.failure) {
    case Failure::kStatus: return FakeResponse::Text(rule.status, "failed on purpose");
    case Failure::kWrongData: {
      // Announced as a message, but neither deciphers nor parses.
      FakeResponse response = FakeResponse::Bytes(200, kProtobufContentType, "\x01\x02\x03");
      response.Header("protobuf-type", "Protobuf.IdList");
      return response;
    }
    // A well-formed message under the right key but of an unexpected type, so deciphering succeeds
    // and the type is what is wrong.
    case Failure::kWrongType: {
      Protobuf::User user;
      user.set_id(1);
      return MessageResponse(*service_, user, service_->KeyOf(request));
    }
    case Failure::kRawText: return FakeResponse::Text(200, "not a message");
  }
  return FakeResponse::Text(500, "unknown failure");
}

FakeResponse SyncService::Handle(Request kind, const FakeRequest& request) {
  // The two lists and the two changed-photo requests share their paths.
  bool external = request.Query("isExternal") == "1";
  // From here on the external kind is used, so holds, failures, delays and counts are kept apart
  // for the two. For other kinds isExternal has no effect.
  if (kind == Request::kAlbums && external) kind = Request::kExternalAlbums;
  if (kind == Request::kChangedPhotos && external) kind = Request::kExternalChangedPhotos;

  int delay_ms = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_[kind];
    // The 20 ms limit makes the loop look at stopping() again even if nobody notifies, so a held
    // request does not keep its thread once the service stops.
    while (held_.count(kind) && !service_->stopping())
      released_.wait_for(lock, std::chrono::milliseconds(20));
    --waiting_[kind];
    ++counts_[kind];
    // Read after the hold, so a delay set while the request was waiting still applies.
    auto it = delays_.find(kind);
    if (it != delays_.end()) delay_ms = it->second;
  }
  // The lock must be released by now, because TakeFailure locks the same mutex.
  FailureRule rule;
  FakeResponse response =
      TakeFailure(kind, &rule) ? FailureResponse(rule, request) : Answer(kind, request);
  // The delay is passed on in the response, for failures as well as for real answers.
  response.head_delay_ms = delay_ms;
  return response;
}

FakeResponse SyncService::Answer(Request kind, const FakeRequest& request) {
  int64_t user = service_->UserOf(request);
  std::string key = service_->KeyOf(request);
  if (user < 0) return FakeResponse::Text(403, "not signed in");

  switch (kind) {
    case Request::kAlbums:
    case Request::kExternalAlbums: {
      Protobuf::CollectionList list;
      // The callback just copies under the world's mutex; serialising and enciphering happen after
      // it is released. The other cases follow the same pattern.
      world_->With(user, [&](FakeUserWorld* world) {
        const std::vector<FakeCollection>& albums =
            kind == Request::kAlbums ? world->albums : world->shared_albums;
        for (const FakeCollection& album : albums) *list.add_collection() = album.collection;
      });
      return MessageResponse(*service_, list, key);
    }

    case Request::kChangedPhotos:
    case Request::kExternalChangedPhotos: {
      int64_t since = 0;
      if (!ParseInt64(request.Query("sincedate"), &since))
        return FakeResponse::Text(400, "sincedate expected");
      Protobuf::PhotoList list;
      world_->With(user, [&](FakeUserWorld* world) {
        // Built once per request, so each photo needs set lookups instead of a scan of the albums.
        const PhotoHolders holders(*world);
        for (const auto& entry : world->photos) {
          bool wanted = kind == Request::kChangedPhotos ? holders.IsOwn(entry.first)
                                                        : holders.IsShared(entry.first);
          // The comparison is strict: with sincedate 100, a photo changed at 100 is left out and
          // one changed at 101 is sent.
          if (wanted && entry.second.lastmodify() > since) *list.add_photos() = entry.second;
        }
      });
      return MessageResponse(*service_, list, key);
    }

    case Request::kAlbumPhotos:
    case Request::kEventPhotos: {
      std::string id;
      if (!IdFromPath(request.path, &id)) return FakeResponse::Text(400, "album id expected");
      Protobuf::IdList list;
      // Tells an unknown album, which gets 404, from one without photos, which gets an empty list.
      bool found = false;
      world_->With(user, [&](FakeUserWorld* world) {
        FakeCollection* album =
            kind == Request::kAlbumPhotos ? world->FindAlbum(id) : world->FindEvent(id);
        if (!album) return;
        found = true;
        for (const std::string& photo_id : album->photo_ids) list.add_id(photo_id);
      });
      if (!found) return FakeResponse::Text(404, "no such album");
      return MessageResponse(*service_, list, key);
    }

    case Request::kSharers: {
      std::string id;
      if (!IdFromPath(request.path, &id)) return FakeResponse::Text(400, "album id expected");
      Protobuf::ShareToList list;
      bool found = false;
      world_->With(user, [&](FakeUserWorld* world) {
        // FindAlbum alone is used, so the id of an event gives 404.
        FakeCollection* album = world->FindAlbum(id);
        if (!album) return;
        found = true;
        list.set_id(id);
        for (const Protobuf::User& sharer : album->sharers) *list.add_share_to() = sharer;
      });
      if (!found) return FakeResponse::Text(404, "no such album");
      return MessageResponse(*service_, list, key);
    }

    case Request::kMetadata: {
      Protobuf::IdList ids;
      // The body is deciphered under the session's key. An empty body parses as an empty list and
      // gets an empty reply.
      if (!ParseRequestMessage(*service_, request, key, &ids))
        return FakeResponse::Text(400, "Protobuf.IdList expected");
      Protobuf::PhotoList list;
      world_->With(user, [&](FakeUserWorld* world) {
        for (const std::string& id : ids.id()) {
          // Unknown ids are left out without an error, so the reply can be shorter than the
          // request. Photos come in the order asked for, and a repeated id is answered twice.
          auto it = world->photos.find(id);
          if (it != world->photos.end()) *list.add_photos() = it->second;
        }
      });
      return MessageResponse(*service_, list, key);
    }

    case Request::kContacts: {
      int64_t owner = 0;
      if (!ParseInt64(request.Query("ownerId"), &owner))
        return FakeResponse::Text(400, "ownerId expected");
      Protobuf::ContactList list;
      // The contacts come from the world of ownerId, while the reply is enciphered under the key
      // of the session that asked. An owner not seen before gives an empty list.
      world_->With(owner, [&](FakeUserWorld* world) {
        for (const Protobuf::Contact& contact : world->contacts) *list.add_contacts() = contact;
      });
      return MessageResponse(*service_, list, key);
    }
  }
  return FakeResponse::Text(500, "unknown request");
}

}  // namespace fake

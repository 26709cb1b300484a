// The photo world of the fake service and the read requests a
// synchronisation makes of it.
//
// PhotoWorld keeps, per user id, what the service holds for that user: the
// own albums and the albums others share with the user (in service order),
// each with its photo ids (service order) and its share targets, the photo
// records (their lastModify is the change date the "photos/" request filters
// on), the contacts and the events. Tests change it between runs; handlers
// of other areas may change it too (one world for every handler). All
// operations are thread-safe.
//
//   fake::FakeService service;
//   fake::PhotoWorld world;
//   fake::SyncService sync(&service, &world);  // registers the handlers
//   world.PutAlbum(42, album);
//   world.PutPhoto(42, photo, {album_id});
//   ASSERT_TRUE(service.Start());
//   ...
//   service.Stop();  // before |sync| and |world| go
//
// Requests answered (replies enciphered under the request user's transfer
// key, FakeService::KeyOf):
//   GET albums                       own albums         Protobuf.CollectionList
//   GET albums?isExternal=1          shared-in albums   Protobuf.CollectionList
//   GET photos/?sincedate=T          own photos changed after T     PhotoList
//   GET photos/?isExternal=1&sincedate=T  shared-in photos changed after T
//   GET album/photos/<ID>?path=P     the album's photo ids          IdList
//   GET album/sharers/<ID>           the album's share targets      ShareToList
//   PUT photo/metadata?path=P        records of the ids in the body PhotoList
//   GET users/default/contacts?ownerId=N  the user's contacts       ContactList
//   GET event/photoIds/<ID>?path=P   the event's photo ids          IdList
// An unknown album or event answers 404. An own photo is one held by an own
// album (or by no album at all); a shared-in photo is one held by a shared-in
// album.

#ifndef TESTS_FAKE_SERVICE_SYNC_HANDLERS_H_
#define TESTS_FAKE_SERVICE_SYNC_HANDLERS_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/proto/Protobuf.pb.h"
#include "tests/fake_service/fake_service.h"

namespace fake {

// A photo's contents as the image requests serve them. Ids are 16-byte wire
// forms.
struct FakePhoto {
  std::string id;
  std::string name;       // goes into the record's file name
  std::string thumbnail;  // plain bytes; empty: no thumbnail
  std::string display;
  std::string original;
  // The photo's own key (16 raw bytes); empty: data sent in the clear and
  // no key sector.
  std::string key;
  // Spoils the enciphered data so that no key deciphers it.
  bool corrupt_cipher = false;
  int64_t size = 0;  // counted into "removed_size"
};

// One album or event on the service.
struct FakeCollection {
  Protobuf::Collection collection;      // id, name, last_modify, type, shared_path, ...
  std::vector<std::string> photo_ids;   // 16-byte ids, in service order
  std::vector<Protobuf::User> sharers;  // share targets
};

// What the service holds for one user.
struct FakeUserWorld {
  std::vector<FakeCollection> albums;         // own (type below 10), service order
  std::vector<FakeCollection> shared_albums;  // shared with the user (type 10 and above)
  std::vector<FakeCollection> events;
  std::map<std::string, Protobuf::Photo> photos;  // by 16-byte id
  std::vector<Protobuf::Contact> contacts;

  // The album (own or shared-in) or event with this 16-byte id, or null.
  FakeCollection* FindAlbum(const std::string& id);
  FakeCollection* FindEvent(const std::string& id);
};

// Which photos a user's albums hold, gathered once from a FakeUserWorld: a
// question about one photo then costs a lookup, not a walk through every
// album's list. The changed-photo lists ask it of every photo of the user
// (ten thousand and more in the demo world) while holding the world's lock.
class PhotoHolders {
 public:
  explicit PhotoHolders(const FakeUserWorld& world);

  // Whether a shared-in album holds the photo.
  bool IsShared(const std::string& photo_id) const;
  // Whether an own album holds the photo, or no album holds it.
  bool IsOwn(const std::string& photo_id) const;

 private:
  std::unordered_set<std::string> own_;
  std::unordered_set<std::string> shared_;
};

class PhotoWorld {
 public:
  PhotoWorld() = default;
  PhotoWorld(const PhotoWorld&) = delete;
  PhotoWorld& operator=(const PhotoWorld&) = delete;

  // Runs |change| on the user's world under the world's lock.
  void With(int64_t user, const std::function<void(FakeUserWorld*)>& change);
  // A copy of the user's world.
  FakeUserWorld Snapshot(int64_t user) const;

  // Adds the album at the end of its list (own or shared-in by its type),
  // or replaces the album with the same id in place (keeping its photos and
  // sharers).
  void PutAlbum(int64_t user, const Protobuf::Collection& album);
  // Removes an album (own or shared-in); the photos stay records.
  void RemoveAlbum(int64_t user, const std::string& album_id);
  // Adds or replaces a photo record and appends its id to each album given
  // (unless already there).
  void PutPhoto(int64_t user, const Protobuf::Photo& photo,
                const std::vector<std::string>& album_ids = {});
  void RemovePhotoFromAlbum(int64_t user, const std::string& album_id, const std::string& photo_id);
  void SetSharers(int64_t user, const std::string& album_id,
                  const std::vector<Protobuf::User>& sharers);
  void SetContacts(int64_t user, const std::vector<Protobuf::Contact>& contacts);
  void PutEvent(int64_t user, const Protobuf::Collection& event,
                const std::vector<std::string>& photo_ids);

  // Runs |change| on the album or event with this id in whichever user's
  // world holds it as an own one (else as a shared-in one), under the
  // lock; false when no user holds it.
  bool WithAlbum(const std::string& album_id,
                 const std::function<void(int64_t owner, FakeUserWorld*, FakeCollection*)>& change);
  // Runs |change| on every user's world, under the lock.
  void ForEachUser(const std::function<void(int64_t user, FakeUserWorld*)>& change);

  // The contents of photos, service-wide (every user who may see a photo
  // gets the same bytes). Generated contents answer ids no entry holds.
  void PutContent(const FakePhoto& photo);
  // Takes the bytes over (large uploaded photos).
  void PutContent(FakePhoto&& photo);
  bool Content(const std::string& photo_id, FakePhoto* photo) const;
  // Changes a stored entry; false when there is none.
  bool ChangeContent(const std::string& photo_id, const std::function<void(FakePhoto*)>& change);
  // Contents made on demand for ids that have no entry (large demo albums);
  // answers false for ids it does not make.
  void set_content_generator(std::function<bool(const std::string& id, FakePhoto*)> generator);

 private:
  mutable std::mutex mutex_;
  std::map<int64_t, FakeUserWorld> users_;
  std::map<std::string, FakePhoto> contents_;
  std::function<bool(const std::string&, FakePhoto*)> generator_;
};

// The synchronisation's read requests over a PhotoWorld.
class SyncService {
 public:
  // The request kinds that can be made to fail.
  enum class Request {
    kAlbums,                 // "albums" (the own list)
    kExternalAlbums,         // "albums?isExternal=1"
    kChangedPhotos,          // "photos/?sincedate=" (own photos)
    kExternalChangedPhotos,  // "photos/?isExternal=1&sincedate="
    kAlbumPhotos,            // "album/photos/..."
    kSharers,                // "album/sharers/..."
    kMetadata,               // "photo/metadata"
    kContacts,               // "users/default/contacts"
    kEventPhotos,            // "event/photoIds/..."
  };
  // How a failing request is answered.
  enum class Failure {
    kStatus,     // the status given, text body
    kWrongData,  // 200, message type announced, body that does not parse
    kWrongType,  // 200, a message of another type
    kRawText,    // 200, a plain-text body
  };

  SyncService(FakeService* service, PhotoWorld* world);
  ~SyncService();  // removes its handlers
  SyncService(const SyncService&) = delete;
  SyncService& operator=(const SyncService&) = delete;

  // The next |times| requests of |kind| (every one when |times| is -1)
  // fail as |failure| says.
  void Fail(Request kind, Failure failure = Failure::kStatus, int status = 500, int times = -1);
  void ClearFailures();
  // Requests of |kind| get their head only after |delay_ms| (or when the
  // service stops); 0 clears it.
  void Delay(Request kind, int delay_ms);

  // Requests of |kind| wait (before being answered) until Release or until
  // the service stops.
  void Hold(Request kind);
  void Release(Request kind);
  // Number of requests of |kind| waiting now.
  int waiting(Request kind) const;

  // Number of requests of |kind| answered so far.
  int count(Request kind) const;

 private:
  struct FailureRule {
    Failure failure = Failure::kStatus;
    int status = 500;
    int times = 0;  // -1: always
  };

  FakeResponse Handle(Request kind, const FakeRequest& request);
  FakeResponse Answer(Request kind, const FakeRequest& request);
  // The failure to apply to this request, when one is due.
  bool TakeFailure(Request kind, FailureRule* rule);
  FakeResponse FailureResponse(const FailureRule& rule, const FakeRequest& request);

  FakeService* service_;
  PhotoWorld* world_;
  mutable std::mutex mutex_;
  std::map<Request, FailureRule> failures_;
  std::map<Request, int> delays_;
  std::map<Request, int> counts_;
  std::set<Request> held_;
  std::map<Request, int> waiting_;
  mutable std::condition_variable released_;
};

}  // namespace fake

#endif  // TESTS_FAKE_SERVICE_SYNC_HANDLERS_H_

/*
 * Keeps the signed-in user's albums in memory and passes the interface's questions and commands on
 * to the data proxy. Connect saves the partner modules, Init puts them to work, and Shutdown
 * empties the model for the next user. Queries read the held records; commands go out through the
 * proxy, whose replies and events come back to the On... handlers, which change the records first
 * and then tell the observers. Records live in a map, their order in a separate vector, and a
 * sorted set of (photo, album) pairs answers which albums hold a photo. Code that changes a
 * record's photo ids must change that set in step.
 */
#include "brindle/data/albums.h"

#include <algorithm>
#include <limits>

#include "base/logging.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/photos.h"
#include "brindle/data/thumb_cache.h"

namespace {

// Albums of these types are shared with the user.
bool IsSharedType(Protobuf::CollectionType type) { return type >= Protobuf::LINKED_IN; }

// Orders before every id: the start of a photo's entries in the index.
const UniqueID kFirstId(std::numeric_limits<int64>::min(), std::numeric_limits<int64>::min());

}  // namespace

// The working pointers stay null until Init, so the null checks before their use turn requests
// made earlier into no-ops.
AlbumsModel::AlbumsModel()
    : notification_(nullptr),
      proxy_(nullptr),
      photos_(nullptr),
      thumbnails_(nullptr),
      albums_requested_(false),
      albums_loaded_(false) {}

AlbumsModel::~AlbumsModel() {}

// Saves the pointers without using them: the working copies are set by Init and cleared by
// Shutdown, so one Connect serves many log-ins.
void AlbumsModel::Connect(NotificationModel* notification, DataProxy* proxy, PhotosModel* photos,
                          ThumbCache* thumbnails) {
  connected_notification_ = notification;
  connected_proxy_ = proxy;
  connected_photos_ = photos;
  connected_thumbnails_ = thumbnails;
}

bool AlbumsModel::Init() {
  notification_ = connected_notification_;
  proxy_ = connected_proxy_;
  photos_ = connected_photos_;
  thumbnails_ = connected_thumbnails_;
  return true;
}

void AlbumsModel::Shutdown() {
  // Emptied before SetSyncState below, which may call observers: they then find no album of the
  // user who is leaving.
  albums_.clear();
  album_ids_.clear();
  photo_list_requested_.clear();
  asked_again_.clear();
  photo_albums_.clear();
  albums_requested_ = false;
  albums_loaded_ = false;
  // The next user's albums are not known until their own synchronisation.
  SetSyncState(false, false);
  // Only the working pointers go; the connected ones stay for the next Init.
  notification_ = nullptr;
  proxy_ = nullptr;
  photos_ = nullptr;
  thumbnails_ = nullptr;
}

void AlbumsModel::AddObserver(AlbumsObserver* observer) { observers_.AddObserver(observer); }

void AlbumsModel::RemoveObserver(AlbumsObserver* observer) { observers_.RemoveObserver(observer); }

void AlbumsModel::AddSyncObserver(AlbumSyncObserver* observer) {
  sync_observers_.AddObserver(observer);
}

void AlbumsModel::RemoveSyncObserver(AlbumSyncObserver* observer) {
  sync_observers_.RemoveObserver(observer);
}

// A synchronisation completed earlier still counts while a new one runs; only the waiting flag and
// its reason are cleared.
void AlbumsModel::OnSyncStarted() { SetSyncState(albums_synced_, false); }

void AlbumsModel::OnSyncCompleted() {
  // The albums were stored: the cache can be written again.
  cache_cannot_store_ = false;
  SetSyncState(true, false);
}

// Observers hear of the first failure only; repeats are silent until OnSyncCompleted clears the
// flag.
void AlbumsModel::OnCacheCannotStore() {
  if (cache_cannot_store_) return;
  cache_cannot_store_ = true;
  FOR_EACH_OBSERVER(AlbumSyncObserver, sync_observers_, OnAlbumSyncChanged());
}

void AlbumsModel::OnSyncWaiting(Brindle::WaitReason reason) {
  SetSyncState(albums_synced_, true, reason);
}

void AlbumsModel::SetSyncState(bool synced, bool waiting, Brindle::WaitReason reason) {
  // A repeated state is not told again, but a new reason alone is: waiting for one reason and then
  // for another gives two notifications.
  if (synced == albums_synced_ && waiting == sync_waiting_ && reason == sync_wait_reason_) return;
  albums_synced_ = synced;
  sync_waiting_ = waiting;
  sync_wait_reason_ = reason;
  FOR_EACH_OBSERVER(AlbumSyncObserver, sync_observers_, OnAlbumSyncChanged());
}

void AlbumsModel::AddAlbumPhotosObserver(AlbumPhotosObserver* observer) {
  photo_observers_.AddObserver(observer);
}

void AlbumsModel::RemoveAlbumPhotosObserver(AlbumPhotosObserver* observer) {
  photo_observers_.RemoveObserver(observer);
}

// --- Queries ----------------------------------------------------------------

const AlbumRecord* AlbumsModel::FindAlbum(const UniqueID& album) const {
  // Map nodes do not move and Store assigns into the held record, so the returned pointer outlives
  // both changes to this album and the coming or going of others.
  AlbumMap::const_iterator found = albums_.find(album);
  return found == albums_.end() ? nullptr : &found->second;
}

// The writable twin of FindAlbum, for this class alone. Whoever changes photo ids through it must
// also update the photo-to-albums index.
AlbumRecord* AlbumsModel::Find(const UniqueID& album) {
  AlbumMap::iterator found = albums_.find(album);
  return found == albums_.end() ? nullptr : &found->second;
}

// |name| may be null, to test only whether the album is held; it is left untouched when the result
// is false.
bool AlbumsModel::GetAlbumName(const UniqueID& album, std::wstring* name) const {
  const AlbumRecord* record = FindAlbum(album);
  if (!record) return false;
  if (name) *name = record->name;
  return true;
}

bool AlbumsModel::GetAlbumCover(const UniqueID& album, UniqueID* cover) const {
  const AlbumRecord* record = FindAlbum(album);
  if (!record) return false;
  if (cover) *cover = record->coverId;
  return true;
}

bool AlbumsModel::GetAllAlbumIds(std::list<UniqueID>* out) {
  if (!albums_requested_) {
    // Asked once between Init and Shutdown; events keep the list current.
    albums_requested_ = true;
    if (proxy_) proxy_->GetAllAlbums();
    return albums_loaded_;
  }
  // |out| is replaced, not added to, and stays untouched while the list has not arrived.
  if (albums_loaded_ && out) out->assign(album_ids_.begin(), album_ids_.end());
  return albums_loaded_;
}

// Asks the proxy for nothing: before the album list has arrived, |out| simply comes back without
// those albums.
void AlbumsModel::FilterAlbumIds(std::vector<UniqueID>* out, bool shared) const {
  out->clear();
  for (const UniqueID& id : album_ids_) {
    const AlbumRecord* record = FindAlbum(id);
    if (record && IsSharedType(record->type) == shared) out->push_back(id);
  }
}

bool AlbumsModel::GetAlbumPhotoIds(const UniqueID& album, std::list<UniqueID>* out) {
  // The insertion succeeds only the first time, so one set both remembers the request and prevents
  // a second one. That first call returns false without looking at the held record.
  if (photo_list_requested_.insert(album).second) {
    if (proxy_) proxy_->GetAlbumPhotoList(album);
    return false;
  }
  const AlbumRecord* record = FindAlbum(album);
  return record && record->GetPhotoIds(out);
}

bool AlbumsModel::GetNeighbourPhotoIds(const UniqueID& album, const UniqueID& photo,
                                       std::vector<UniqueID>* before, std::vector<UniqueID>* after,
                                       int before_count, int after_count) const {
  const AlbumRecord* record = FindAlbum(album);
  if (!record) return false;
  ptrdiff_t position = record->GetPhotoPosition(photo);
  if (position < 0) return true;
  const std::vector<UniqueID>& ids = record->GetPhotoIdVector();
  if (before && before_count > 0) {
    // Clamped to the start of the album: at position 2 with |before_count| 5, first is max(0, -3)
    // = 0 and ids 0 and 1 are added, in front of what |before| holds.
    ptrdiff_t first = std::max<ptrdiff_t>(0, position - before_count);
    before->insert(before->begin(), ids.begin() + first, ids.begin() + position);
  }
  if (after && after_count > 0) {
    // One past the last id wanted, clamped to the album's size: with 10 ids, position 7 and
    // |after_count| 5, end is min(10, 13) = 10, so ids 8 and 9 are added.
    ptrdiff_t end = std::min<ptrdiff_t>(static_cast<ptrdiff_t>(ids.size()),
                                        position + 1 + static_cast<ptrdiff_t>(after_count));
    after->insert(after->end(), ids.begin() + position + 1, ids.begin() + end);
  }
  return true;
}

bool AlbumsModel::FindAlbumsWithPhoto(const UniqueID& photo, std::set<UniqueID>* out) const {
  bool found = false;
  // The pairs sort by photo first, so a photo's albums lie side by side. With (P, A), (P, B) and
  // (Q, A) held, the search for P starts at (P, A), collects A and B and stops at Q.
  for (auto it = photo_albums_.lower_bound(std::make_pair(photo, kFirstId));
       it != photo_albums_.end() && it->first == photo; ++it) {
    out->insert(it->second);
    found = true;
  }
  return found;
}

// --- Commands ---------------------------------------------------------------

void AlbumsModel::RenameAlbum(const UniqueID& album, const std::wstring& name) {
  if (proxy_) proxy_->RenameAlbum(album, name);
  AlbumRecord* record = Find(album);
  if (!record) return;
  // The held name changes at once, without waiting for the proxy's answer, so observers already
  // read the new one.
  record->name = name;
  FOR_EACH_OBSERVER(AlbumsObserver, observers_, OnAlbumChanged(album));
}

// Nothing is removed here: OnAlbumDeleted does that, and does nothing for an album not held.
void AlbumsModel::DeleteAlbum(const UniqueID& album) {
  if (proxy_) proxy_->DeleteAlbum(album);
}

void AlbumsModel::DenySharedAlbum(const UniqueID& album) {
  const AlbumRecord* record = FindAlbum(album);
  // Narrower than IsSharedType: a type above LINKED_IN counts as shared but is not passed on.
  if (!record || record->type != Protobuf::LINKED_IN) return;
  if (proxy_) proxy_->DenySharedAlbum(album);
}

bool AlbumsModel::ChangeAlbumCover(const UniqueID& album, const UniqueID& photo) {
  AlbumRecord* record = Find(album);
  if (!record) return false;
  // Once this is set, a change event carrying the same cover looks unchanged to Store and drops no
  // thumbnail. The old thumbnail must therefore be dropped in this method.
  record->coverId = photo;
  if (proxy_) proxy_->ChangeAlbumFaceID(album, photo);
  // Observers hear of it through the data layer's change event.
  return thumbnails_ && thumbnails_->RemoveAlbumThumbnail(album);
}

// Only passes the request on; the held ids and the index change in OnAlbumPhotoRemoved.
void AlbumsModel::DeletePhotosFromAlbum(const UniqueID& album,
                                        const std::vector<UniqueID>& photos) {
  if (proxy_) proxy_->DeletePhotosFromAlbum(album, photos);
}

void AlbumsModel::AskAlbumPhotosAgain(const UniqueID& album) {
  // An album never asked for needs no second request: its first GetAlbumPhotoIds will send one.
  if (!photo_list_requested_.count(album) || !proxy_) return;
  // Marked before the request goes out, so that the reply finds the mark however soon it comes.
  asked_again_.insert(album);
  proxy_->GetAlbumPhotoList(album);
}

void AlbumsModel::ExportAlbum(const UniqueID& album, const std::wstring& folder) {
  if (proxy_) proxy_->ExportAlbum(album, folder);
}

// --- Replies and events -----------------------------------------------------

void AlbumsModel::OnAllAlbums(const std::list<AlbumRecord>& albums) {
  // The flag and all the records are in place before observers are told, so they can read the
  // complete list from within the call.
  albums_loaded_ = true;
  for (const AlbumRecord& record : albums) {
    Store(record);
    AskShareTargets(record);
  }
  // Albums held before and missing from the list stay.
  FOR_EACH_OBSERVER(AlbumsObserver, observers_, OnAlbumsLoaded());
}

void AlbumsModel::OnAlbumPhotoList(const UniqueID& album_id, const std::list<UniqueID>& photos) {
  AlbumRecord* album = Find(album_id);
  // The album stays requested: its list is not asked for again.
  if (!CHECKED(album)) return;
  // Must come before the ids are stored: afterwards HasPhoto would be true for the new ones too,
  // and they would never reach the index.
  for (const UniqueID& photo : photos) {
    if (!album->HasPhoto(photo)) IndexPhoto(album_id, photo);
  }
  // The mark serves one reply and is erased by it; a later reply without a new mark takes the
  // other branch.
  if (asked_again_.erase(album_id)) {
    // A list asked again puts photos taken out and brought back in their
    // place: its order holds; ids held that it lacks (added by events
    // meanwhile) stay, after it.
    AlbumRecord merged;
    // For example, a reply of A, B, C over held ids A, C, D gives A, B, C, D.
    merged.SetPhotoIds(photos);
    for (const UniqueID& photo : album->GetPhotoIdVector()) merged.AddPhotoId(photo);
    album->TakePhotoIds(&merged);
  } else {
    album->SetPhotoIds(photos);
  }
  FOR_EACH_OBSERVER(AlbumPhotosObserver, photo_observers_, OnAlbumPhotosLoaded(album_id, &photos));
}

// An album already held keeps its record, since AddAlbum refuses it, but observers are told all
// the same.
void AlbumsModel::OnAlbumAdded(const AlbumRecord& album) {
  AddAlbum(album);
  FOR_EACH_OBSERVER(AlbumsObserver, observers_, OnAlbumAdded(album.id));
}

void AlbumsModel::OnAlbumImported(const AlbumRecord& album) {
  AddAlbum(album);
  FOR_EACH_OBSERVER(AlbumsObserver, observers_, OnAlbumImported(album.id));
}

void AlbumsModel::OnAlbumChanged(const UniqueID& album, const AlbumRecord& record) {
  AlbumRecord* album_ptr = Find(album);
  // News of an album not listed yet (a change kept from the last run, sent
  // again at log-in before the list was read): the list brings the album
  // as shown, the change over it.
  if (!album_ptr) return;
  bool cover_changed = false;
  // The album is known to be held here, so Store updates it in place and its position in the order
  // stays.
  Store(record, &cover_changed);
  if (cover_changed && thumbnails_) thumbnails_->RemoveAlbumThumbnail(album);
  FOR_EACH_OBSERVER(AlbumsObserver, observers_, OnAlbumChanged(album));
}

void AlbumsModel::OnAlbumDeleted(const UniqueID& album) {
  // Told after the removal: observers no longer find the album and have only its id. Silent for an
  // album not held.
  if (RemoveAlbum(album)) FOR_EACH_OBSERVER(AlbumsObserver, observers_, OnAlbumDeleted(album));
}

void AlbumsModel::OnAlbumPhotoAdded(const UniqueID& album_id, const UniqueID& photo) {
  AlbumRecord* album = Find(album_id);
  if (!CHECKED(album)) return;
  // A photo already held is not added twice, though observers are still told.
  if (!album->HasPhoto(photo)) {
    album->AddPhotoId(photo);
    IndexPhoto(album_id, photo);
  }
  FOR_EACH_OBSERVER(AlbumPhotosObserver, photo_observers_, OnAlbumPhotoAdded(album_id, photo));
}

void AlbumsModel::OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) {
  // The photo leaves the record and the index first, so observers see the album without it.
  RemovePhotoFromAlbum(album, photo);
  FOR_EACH_OBSERVER(AlbumPhotosObserver, photo_observers_, OnAlbumPhotoRemoved(album, photo));
}

void AlbumsModel::OnAlbumSharedCount(const UniqueID& album, int count) {
  AlbumRecord* record = Find(album);
  if (!record) return;
  record->shareCount = count;
  // The type follows the count: a LINKED_OUT album whose count falls to 0 becomes NONE, and a NONE
  // album given a count of 3 becomes LINKED_OUT. A count of 0 leaves other types alone.
  if (record->type == Protobuf::LINKED_OUT) {
    if (count == 0) record->type = Protobuf::NONE;
  } else if (count > 0) {
    record->type = Protobuf::LINKED_OUT;
  }
  FOR_EACH_OBSERVER(AlbumsObserver, observers_, OnAlbumShareCountChanged(album));
}

void AlbumsModel::OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& list) {
  if (!list) return;
  UniqueID album = UniqueID::FromBytes(list->id());
  AlbumRecord* record = Find(album);
  if (!record) return;
  // Takes the count from the list's length and, unlike OnAlbumSharedCount, leaves the type alone.
  // The photo observers are told, not the album observers.
  record->shareCount = list->share_to_size();
  FOR_EACH_OBSERVER(AlbumPhotosObserver, photo_observers_, OnAlbumShareToChanged(album));
}

// --- Internal steps ---------------------------------------------------------

AlbumRecord* AlbumsModel::Store(const AlbumRecord& record, bool* cover_changed) {
  AlbumMap::iterator found = albums_.find(record.id);
  if (found == albums_.end()) {
    // The only place an id joins the order; RemoveAlbum takes it out again, which keeps the vector
    // and the map on the same albums.
    album_ids_.push_back(record.id);
    AlbumRecord* stored = &albums_.emplace(record.id, record).first->second;
    for (const UniqueID& photo : stored->GetPhotoIdVector()) IndexPhoto(record.id, photo);
    return stored;
  }
  AlbumRecord* held = &found->second;
  if (held->photos_loaded() || held->GetPhotoCount() != 0) {
    // A change to an album says nothing of its photos: the ids held stay,
    // and with them the loaded list (an album whose list arrived empty
    // included, or it would never be asked for again).
    AlbumRecord updated(record);
    if (updated.GetPhotoCount() == 0) {
      // The same ids stay under the same album, so the index needs no change.
      updated.TakePhotoIds(held);
    } else {
      // Index entries go before the ids are swapped and come back from what |updated| then holds,
      // so index and record agree again.
      UnindexAlbum(*held);
      updated.SetPhotoIds(
          std::list<UniqueID>(held->GetPhotoIdVector().begin(), held->GetPhotoIdVector().end()));
      for (const UniqueID& photo : updated.GetPhotoIdVector()) IndexPhoto(record.id, photo);
    }
    // Compared before the held record is overwritten, while the old cover can still be read.
    if (cover_changed) *cover_changed = updated.coverId != held->coverId;
    *held = std::move(updated);
    return held;
  }
  // Reached only when the held record has no ids and no loaded list, so the new one replaces it
  // whole, photo ids included.
  UnindexAlbum(*held);
  *held = record;
  for (const UniqueID& photo : held->GetPhotoIdVector()) IndexPhoto(record.id, photo);
  return held;
}

bool AlbumsModel::AddAlbum(const AlbumRecord& record) {
  if (FindAlbum(record.id)) {
    NOTREACHED();
    return false;
  }
  Store(record);
  AskShareTargets(record);
  return true;
}

// Does nothing for albums that are not shared with the user, so callers can pass any record.
void AlbumsModel::AskShareTargets(const AlbumRecord& record) {
  if (IsSharedType(record.type) && proxy_)
    proxy_->GetSharedAlbumShareToListFromServer(record.id, record.sharedPath);
}

void AlbumsModel::RemovePhotoFromAlbum(const UniqueID& album, const UniqueID& photo) {
  AlbumRecord* record = Find(album);
  // The index entry goes only if the record really held the photo. The check that follows runs
  // either way, even for an unknown album.
  if (record && record->RemovePhotoId(photo)) UnindexPhoto(album, photo);
  ForgetPhotoIfUnheld(photo);
}

void AlbumsModel::ForgetPhotoIfUnheld(const UniqueID& photo) {
  // Relies on the index alone, so callers must remove the album's own entry first or the photo
  // would still seem held.
  if (AnyAlbumHolds(photo)) return;
  // Its record and its thumbnail go: nothing shows the photo any more.
  if (photos_) photos_->RemovePhoto(photo);
  if (thumbnails_) thumbnails_->RemovePhotoThumbnail(photo);
  FOR_EACH_OBSERVER(AlbumPhotosObserver, photo_observers_, OnPhotoRemovedEverywhere(photo));
}

bool AlbumsModel::RemoveAlbum(const UniqueID& album) {
  AlbumRecord* record = Find(album);
  if (!record) return false;
  // The album is going away: its ids leave it at once, not one by one.
  AlbumRecord leaving;
  // The loop below may call observers, which can change the model; walking a local record keeps
  // the ids and the references to them valid.
  leaving.TakePhotoIds(record);
  for (const UniqueID& photo : leaving.GetPhotoIdVector()) {
    // Unindexed one at a time, just before its check: a photo also held by another album keeps its
    // record and thumbnail.
    UnindexPhoto(album, photo);
    ForgetPhotoIfUnheld(photo);
  }
  // Observers were told in between: look the album up again.
  AlbumMap::iterator found = albums_.find(album);
  if (found != albums_.end()) {
    // Clears the entries of ids the record may have gained while observers were being told.
    UnindexAlbum(found->second);
    albums_.erase(found);
  }
  album_ids_.erase(std::remove(album_ids_.begin(), album_ids_.end(), album), album_ids_.end());
  // |photo_list_requested_| keeps the id.
  return true;
}

void AlbumsModel::IndexPhoto(const UniqueID& album, const UniqueID& photo) {
  // The photo comes first in the pair, which lets lookups by photo use the sort order. A pair
  // already there is left as it is.
  photo_albums_.emplace(photo, album);
}

void AlbumsModel::UnindexPhoto(const UniqueID& album, const UniqueID& photo) {
  photo_albums_.erase(std::make_pair(photo, album));
}

// Reads the ids from the record, so it must be called while the record still holds them.
void AlbumsModel::UnindexAlbum(const AlbumRecord& record) {
  for (const UniqueID& photo : record.GetPhotoIdVector()) UnindexPhoto(record.id, photo);
}

bool AlbumsModel::AnyAlbumHolds(const UniqueID& photo) const {
  // The first pair at or after the photo's start settles it: if that one belongs to another photo,
  // no album holds this one.
  auto it = photo_albums_.lower_bound(std::make_pair(photo, kFirstId));
  return it != photo_albums_.end() && it->first == photo;
}

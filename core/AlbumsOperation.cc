/*
 * Carries out album actions for a caller: reads are answered from the local cache, while changes
 * go to the service and reach cache and listeners as the replies come in. A public method keeps
 * its argument in m_message where a later step needs it, then calls StartRequest, which binds the
 * request to an AlbumsOperationDelegate. The delegate collects status, headers and messages, then
 * reports success or failure to OnRequestCompleted, which picks the handler by request kind. Cover
 * and share list changes differ, since they touch the cache without waiting for the service. Album
 * changes still in flight sit in a process-wide list under a lock, so that separate operations can
 * see each other's.
 */
#include "core/AlbumsOperation.h"

#include <list>
#include <utility>

#include "base/lock.h"
#include "base/logging.h"
#include "base/string_number_conversions.h"
#include "core/CacheManager.h"
#include "core/ChangeAlbumFace.h"
#include "core/EventNotification.h"
#include "core/PhotoImporter.h"
#include "core/WSWrapper.h"
#include "core/brindle_thread.h"
#include "core/cache_answer.h"

namespace Brindle {

namespace {

// Folds only A to Z, one byte at a time, so the result doesn't depend on the locale. "Ann@X"
// equals "ann@x", while bytes outside ASCII must match exactly.
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Raised on the UI thread in one go: for each moved photo, added to the
// target album, then removed from the source album.
void RaiseMoveNotices(const UniqueID& from, const UniqueID& to,
                      const scoped_refptr<Protobuf::IdList>& photos) {
  EventNotification* hub = EventNotification::GetInstance();
  // A null list fails the loop condition at once, so no notice is raised.
  for (int i = 0; photos && i < photos->id_size(); ++i) {
    UniqueID photo = UniqueID::FromBytes(photos->id(i));
    hub->NotifyAlbumPhotosAdded(to, photo);
    hub->NotifyAlbumPhotosRemoved(from, photo);
  }
}

// Album changes sent to the service that the cache does not hold yet, in
// the order they were sent, each with the operation that sent it. A cover
// change sends the whole cached album; laying these over it keeps it from
// sending the old values back (a rename still in flight would be undone).
struct PendingAlbumChange {
  // Serves only as a key for dropping entries and is never dereferenced here.
  const AlbumsOperation* owner;
  Protobuf::Collection change;
};

// Created on first use and never deleted, so the lock stays usable while other statics are being
// destroyed at exit. The list below is kept the same way.
base::Lock& PendingAlbumChangesLock() {
  static base::Lock* lock = new base::Lock;
  return *lock;
}

// Hold PendingAlbumChangesLock for as long as the returned list is used; the function itself takes
// no lock.
std::list<PendingAlbumChange>& PendingAlbumChanges() {
  static std::list<PendingAlbumChange>* changes = new std::list<PendingAlbumChange>;
  return *changes;
}

// Stores a copy of the message, so the entry keeps what was sent even if the caller alters its
// collection afterwards. Appending at the end keeps the order of sending.
void AddPendingAlbumChange(const AlbumsOperation* owner, const Protobuf::Collection& change) {
  base::AutoLock lock(PendingAlbumChangesLock());
  PendingAlbumChanges().push_back(PendingAlbumChange{owner, change});
}

// Removes every entry of this owner, whichever album it concerns, and does nothing when there is
// none. Calling it twice is therefore harmless.
void DropPendingAlbumChanges(const AlbumsOperation* owner) {
  base::AutoLock lock(PendingAlbumChangesLock());
  PendingAlbumChanges().remove_if(
      [owner](const PendingAlbumChange& pending) { return pending.owner == owner; });
}

// Lays the pending changes of |album| over it; its cover stays as it is.
void ApplyPendingAlbumChanges(Protobuf::Collection* album) {
  // The cover is saved before merging, because a pending change that carries its own cover would
  // overwrite the one just chosen.
  const bool has_face = album->has_face_photoid();
  const std::string face = album->face_photoid();
  base::AutoLock lock(PendingAlbumChangesLock());
  for (const PendingAlbumChange& pending : PendingAlbumChanges()) {
    // MergeFrom overwrites only the single fields that the change has set, and the latest entry
    // wins. With renames to "A" and then "B" pending, the album leaves with the name "B".
    if (pending.change.id() == album->id()) album->MergeFrom(pending.change);
  }
  // Clearing matters as much as setting: an album that had no cover must not pick one up from a
  // pending change.
  if (has_face)
    album->set_face_photoid(face);
  else
    album->clear_face_photoid();
}

}  // namespace

AlbumsOperation::AlbumsOperation() : m_albumCreated(false) {}

// Entries are keyed by this object's address, so none may outlive it; a later operation at the
// same address would otherwise appear to own them.
AlbumsOperation::~AlbumsOperation() { DropPendingAlbumChanges(this); }

// Sets who is answered and on which loop. Call it before an action whose answer is wanted, since
// the handlers read both members at the time they answer.
void AlbumsOperation::SetCallback(const scoped_refptr<ObjectStorage>& callback,
                                  const CallerLoop& loop) {
  m_callback = callback;
  m_loop = loop;
}

// Creates the delegate and starts the request with it. The caller must store the returned
// delegate, because its destructor cancels a request that is still running. Set m_message and any
// pending change before calling: when the start fails, the failure handler runs inside this call,
// before the caller has stored the delegate.
scoped_refptr<AlbumsOperationDelegate> AlbumsOperation::StartRequest(
    const scoped_refptr<Transfer::WSClient>& client, AlbumsRequestKind kind, const UniqueID& album,
    const UniqueID& second, const scoped_refptr<google::protobuf::Message>& body) {
  scoped_refptr<AlbumsOperationDelegate> delegate(
      new AlbumsOperationDelegate(this, client.get(), kind, album, second, body));
  // A null client takes the same path as a failed start. No response has arrived, so the
  // delegate's status is still 0 and the completion counts as a failure.
  if (!client || !client->Start(delegate.get())) {
    // A request that can't start is answered as a failed one.
    delegate->OnCompletedRequest(net::URLRequestStatus(net::URLRequestStatus::FAILED, -2),
                                 std::string(), base::Time());
  }
  return delegate;
}

// Reads from the cache ------------------------------------------------------------

void AlbumsOperation::GetAllAlbums() {
  cache::CacheManager::GetInstance()->GetAllCollection(
      CacheAnswer(this, &AlbumsOperation::GetAllAlbumsCallback));
}

void AlbumsOperation::GetAllAlbumsCallback(const scoped_refptr<Protobuf::CollectionList>& albums) {
  AnswerHeldCallback<AlbumListCallback>(FROM_HERE, &m_callback, m_loop,
                                        "m_callback->QueryObject(callback)", albums);
}

void AlbumsOperation::GetAlbumPhotoList(const UniqueID& album) {
  cache::CacheManager::GetInstance()->GetCollectionPhotoList(
      album, CacheAnswer(this, &AlbumsOperation::GetAlbumPhotoListCallback));
}

void AlbumsOperation::GetAlbumPhotoListCallback(const UniqueID& album,
                                                const scoped_refptr<Protobuf::IdList>& ids) {
  AnswerHeldCallback<AlbumPhotoListCallback>(FROM_HERE, &m_callback, m_loop,
                                             "m_callback->QueryObject(callback)", album, ids);
}

void AlbumsOperation::GetAlbumShareToList(const UniqueID& album) {
  cache::CacheManager::GetInstance()->GetCollectionSharedList(
      album, CacheAnswer(this, &AlbumsOperation::GetAlbumShareToListCallback));
}

void AlbumsOperation::GetAlbumShareToListCallback(
    const UniqueID& album, const scoped_refptr<Protobuf::ShareToList>& list) {
  AnswerHeldCallback<ShareToListCallback>(FROM_HERE, &m_callback, m_loop,
                                          "m_callback->QueryObject(callback)", album, list);
}

// Create ----------------------------------------------------------------------------

void AlbumsOperation::CreateAlbum(const UniqueID& id, const std::string& name) {
  // The id comes from the caller, so the album is identified before the service replies. The
  // message stays in m_message for OnCreateAlbumError, which hands the requested album back.
  scoped_refptr<Protobuf::Collection> collection(new Protobuf::Collection);
  collection->set_id(id.ToBytes());
  collection->set_name(name);
  m_message = collection;
  m_delegate = StartRequest(WSWrapper::GetInstance()->CreateAlbum(collection.get()), CREATE_ALBUM,
                            id, UniqueID(), nullptr);
}

void AlbumsOperation::OnCreateAlbum(const scoped_refptr<Protobuf::Collection>& album) {
  if (!album) return;
  // Marks the creation as done before the request completes, so that OnRequestCompleted doesn't
  // report an error for an album already announced.
  m_albumCreated = true;
  cache::CacheManager::GetInstance()->AppendCollection(
      album, CacheAnswer(this, &AlbumsOperation::OnAppendCollection));
  EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyAlbumAdded, album);
  // The notice above goes out in either case; only the direct answer needs a loop set through
  // SetCallback.
  if (m_loop)
    AnswerHeldCallback<CreateAlbumCallback>(FROM_HERE, &m_callback, m_loop, nullptr, true, album);
}

void AlbumsOperation::OnCreateAlbumError() {
  LOG(ERROR) << "Create album error";
  scoped_refptr<Protobuf::Collection> requested;
  // The type name is compared before the cast because m_message is shared by several kinds of
  // action. If it holds something else, the notice and the answer carry a null album.
  if (CHECKED(m_message && m_message->GetTypeName() == "Protobuf.Collection"))
    requested = static_cast<Protobuf::Collection*>(m_message.get());
  EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyCreateAlbumError, requested);
  // The caller hears of the failure once, with the album it asked for.
  if (m_loop)
    AnswerHeldCallback<CreateAlbumCallback>(FROM_HERE, &m_callback, m_loop, nullptr, false,
                                            requested);
}

// Change ----------------------------------------------------------------------------

void AlbumsOperation::ChangeAlbum(const scoped_refptr<Protobuf::Collection>& collection) {
  if (!collection) return;
  m_message = collection;
  // Until the cache holds the change, cover changes carry it.
  AddPendingAlbumChange(this, *collection);
  // The pending entry was added first, so a request that fails to start finds it and drops it
  // through OnChangeAlbumError within this call.
  m_delegate = StartRequest(WSWrapper::GetInstance()->ChangeAlbum(collection.get()), CHANGE_ALBUM,
                            UniqueID::FromBytes(collection->id()), UniqueID(), nullptr);
}

void AlbumsOperation::OnChangeAlbum() {
  if (!CHECKED(m_message && m_message->GetTypeName() == "Protobuf.Collection")) return;
  scoped_refptr<Protobuf::Collection> collection(
      static_cast<Protobuf::Collection*>(m_message.get()));
  cache::CacheManager* cache = cache::CacheManager::GetInstance();
  // The update has to be handed over before the read below, since the read's answer is the sign
  // that the update has been taken in.
  cache->UpdateCollection(collection);
  // The cache answers in order: once this read is answered, every cover
  // change that read the album without the update has had the change laid
  // over it, and every later one reads it from the cache.
  cache->GetCollection(UniqueID::FromBytes(collection->id()),
                       CacheAnswer(this, &AlbumsOperation::OnChangeAlbumCached));
}

// Only the arrival of the answer counts. The album isn't looked at, so the pending change is
// dropped even when it is null.
void AlbumsOperation::OnChangeAlbumCached(const scoped_refptr<Protobuf::Collection>& album) {
  DropPendingAlbumChanges(this);
}

void AlbumsOperation::OnChangeAlbumError(const UniqueID& album) {
  // A refused change must stop travelling with cover changes, or a later one would send it to the
  // service again.
  DropPendingAlbumChanges(this);
  EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyChangeAlbumError, album);
}

// Delete and decline ----------------------------------------------------------------

void AlbumsOperation::DeleteAlbum(const UniqueID& album) {
  // Imports into the album are cancelled before the deletion is sent, and a deletion that fails
  // doesn't start them again.
  PhotoImporter::GetInstance()->CancelImportCollection(album);
  m_delegate = StartRequest(WSWrapper::GetInstance()->DeleteAlbum(album), DELETE_ALBUM, album,
                            UniqueID(), nullptr);
}

// Declining sends the whole album rather than just its id, so the album is read from the cache
// first and the request starts in DenySharedAlbumCallback.
void AlbumsOperation::DenySharedAlbum(const UniqueID& album) {
  cache::CacheManager::GetInstance()->GetCollection(
      album, CacheAnswer(this, &AlbumsOperation::DenySharedAlbumCallback));
}

void AlbumsOperation::DenySharedAlbumCallback(
    const scoped_refptr<Protobuf::Collection>& collection) {
  if (!collection) {
    NOTREACHED();
    return;
  }
  // The request gets its own copy, which keeps it apart from the object the cache answered with.
  scoped_refptr<Protobuf::Collection> body(new Protobuf::Collection(*collection));
  m_delegate = StartRequest(WSWrapper::GetInstance()->DeclineAlbums(body.get()), DENY_SHARED_ALBUM,
                            UniqueID::FromBytes(collection->id()), UniqueID(), nullptr);
}

// Serves a deleted album and a declined share alike: both leave the cache and are announced as
// deleted, but only after the service has agreed.
void AlbumsOperation::OnDeleteAlbum(const UniqueID& album) {
  cache::CacheManager::GetInstance()->DeleteCollection(album, false);
  EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyAlbumDeleted, album);
}

void AlbumsOperation::OnDeleteAlbumError(const UniqueID& album) {
  LOG(ERROR) << "Delete album error";
  EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyDeleteAlbumError, album);
}

// Photos ----------------------------------------------------------------------------

scoped_refptr<Protobuf::IdList> AlbumsOperation::MessageAsIdList() {
  // Null when m_message is unset or of another type. The type name check is what makes the
  // static_cast below valid, so callers must go through here and handle null.
  if (!CHECKED(m_message && m_message->GetTypeName() == "Protobuf.IdList")) return nullptr;
  return scoped_refptr<Protobuf::IdList>(static_cast<Protobuf::IdList*>(m_message.get()));
}

void AlbumsOperation::DeletePhotoFromAlbum(const UniqueID& album,
                                           const scoped_refptr<Protobuf::IdList>& photos) {
  if (!photos) return;
  // Kept because the reply doesn't bring the ids back; both the success and the error handler take
  // them from here.
  m_message = photos;
  scoped_refptr<Protobuf::CollectionPhotoList> body(new Protobuf::CollectionPhotoList);
  body->set_collection_id(album.ToBytes());
  for (int i = 0; i < photos->id_size(); ++i) body->add_photo_ids(photos->id(i));
  // The body is also given to the delegate, whose reference keeps it alive for as long as the
  // delegate exists.
  m_delegate = StartRequest(WSWrapper::GetInstance()->DeleteAlbumPhotos(body.get()), DELETE_PHOTOS,
                            album, UniqueID(), body);
}

void AlbumsOperation::OnDeletePhotoFromAlbum(AlbumsOperationDelegate* delegate) {
  scoped_refptr<Protobuf::IdList> photos = MessageAsIdList();
  if (!photos) return;
  // The reference points into the delegate, which OnCompletedRequest keeps alive until this
  // handler has returned.
  const UniqueID& album = delegate->album_id();
  DeletePhotoFromAlbumInCache(album, photos);
  int64 removed = 0;
  // The amount comes from the reply's "removed_size" header. If it is missing or not a number, the
  // parse fails and the album's cached size is left as it is.
  if (base::StringToInt64(delegate->removed_size(), &removed))
    cache::CacheManager::GetInstance()->DeductingCollectionSize(album, removed);
  // The cover may be among the deleted photos. The album is read only after the deletion was
  // handed to the cache, and the helper gets the deleted ids to work with.
  scoped_refptr<ChangeAlbumFaceForDelete> face(new ChangeAlbumFaceForDelete(photos));
  cache::CacheManager::GetInstance()->GetCollection(album, face->NewGetCollectionCallback());
}

void AlbumsOperation::OnDeletePhotoFromAlbumError(const UniqueID& album) {
  scoped_refptr<Protobuf::IdList> photos = MessageAsIdList();
  LOG(ERROR) << "Delete photo from album error";
  EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyDeletePhotosError, album,
                                photos);
}

// The list must not be null, as it is read without a check; OnDeletePhotoFromAlbum tests it
// beforehand. Each photo gets a notice of its own.
void AlbumsOperation::DeletePhotoFromAlbumInCache(const UniqueID& album,
                                                  const scoped_refptr<Protobuf::IdList>& photos) {
  cache::CacheManager::GetInstance()->DeletePhotoFromCollection(album, photos, false);
  for (int i = 0; i < photos->id_size(); ++i) {
    EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyAlbumPhotosRemoved, album,
                                  UniqueID::FromBytes(photos->id(i)));
  }
}

void AlbumsOperation::MovePhotos(const UniqueID& from, const UniqueID& to,
                                 const scoped_refptr<Protobuf::IdList>& photos) {
  // A null list is treated as an empty one. With nothing to move, the caller is told false at once
  // and no request is made.
  scoped_refptr<Protobuf::IdList> list =
      photos ? photos : scoped_refptr<Protobuf::IdList>(new Protobuf::IdList);
  if (list->id_size() == 0) {
    AnswerHeldCallback<MovePhotosCallback>(FROM_HERE, &m_callback, m_loop, nullptr, false, from, to,
                                           list);
    return;
  }
  m_message = list;
  m_delegate = StartRequest(WSWrapper::GetInstance()->MoveAlbumPhotos(from, to, list.get()),
                            MOVE_PHOTOS, from, to, nullptr);
}

void AlbumsOperation::OnMovePhotos(const UniqueID& from, const UniqueID& to, bool ok) {
  scoped_refptr<Protobuf::IdList> photos = MessageAsIdList();
  // The caller is answered before the checks below, so it hears of success and failure alike, and
  // the list it gets can be null.
  AnswerHeldCallback<MovePhotosCallback>(FROM_HERE, &m_callback, m_loop, nullptr, ok, from, to,
                                         photos);
  if (!ok) {
    EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyPhotosMoved, from, to,
                                  photos);
    return;
  }
  if (!photos) return;
  cache::CacheManager* cache = cache::CacheManager::GetInstance();
  // The move is handed to the cache before the two album reads below, so that the cover helpers
  // work from albums after the move.
  cache->MovePhotos(from, to, photos);
  BrindleThread::PostTask(BrindleThread::UI, FROM_HERE,
                          NewRunnableFunction(&RaiseMoveNotices, from, to, photos));
  // Both albums may need another cover: the source can have lost the photo it showed, and the
  // target has gained photos.
  scoped_refptr<ChangeAlbumFaceForDelete> source(new ChangeAlbumFaceForDelete(photos));
  cache->GetCollection(from, source->NewGetCollectionCallback());
  scoped_refptr<ChangeAlbumFaceForAppend> target(new ChangeAlbumFaceForAppend(photos));
  cache->GetCollection(to, target->NewGetCollectionCallback());
}

// Cover -----------------------------------------------------------------------------

void AlbumsOperation::ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) {
  // The cover is changed in the cache first, and the album the cache answers with is then sent to
  // the service.
  cache::CacheManager::GetInstance()->ChangeCollectionFaceID(
      album, photo, CacheAnswer(this, &AlbumsOperation::ChangeAlbumFaceIDCallback));
}

void AlbumsOperation::ChangeAlbumFaceIDCallback(
    const scoped_refptr<Protobuf::Collection>& collection) {
  if (!collection) {
    NOTREACHED();
    return;
  }
  UniqueID album = UniqueID::FromBytes(collection->id());
  // Pending changes are laid over a copy, so values the service hasn't accepted yet don't slip
  // into the object that came from the cache.
  scoped_refptr<Protobuf::Collection> body(new Protobuf::Collection(*collection));
  // Suppose a rename to "Trip" is in flight while the cache still says "New": the body leaves with
  // "Trip" and the new cover, where the plain cached album would have restored "New".
  ApplyPendingAlbumChanges(body.get());
  m_delegate = StartRequest(WSWrapper::GetInstance()->ChangeAlbum(body.get()), CHANGE_FACE, album,
                            UniqueID(), nullptr);
  // Listeners are told without waiting for the reply, and they get the merged album. The
  // completion of CHANGE_FACE has no further effect.
  EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyAlbumChanged, album, body);
}

// Share lists -----------------------------------------------------------------------

// static
int AlbumsOperation::FindShareTarget(const Protobuf::ShareToList& list,
                                     const Protobuf::User& user) {
  // Two users are the same share target when login and account type both match, ignoring ASCII
  // case; the same login under another account type is a different target. With duplicates the
  // first index is returned, and -1 means not found.
  for (int i = 0; i < list.share_to_size(); ++i) {
    const Protobuf::User& other = list.share_to(i);
    if (EqualsIgnoringAsciiCase(other.login_id(), user.login_id()) &&
        EqualsIgnoringAsciiCase(other.account_type(), user.account_type()))
      return i;
  }
  return -1;
}

void AlbumsOperation::ChangeAlbumShareToList(
    const UniqueID& album, const scoped_refptr<Protobuf::ShareToList>& requested) {
  scoped_refptr<Protobuf::ShareToList> list =
      requested ? requested : scoped_refptr<Protobuf::ShareToList>(new Protobuf::ShareToList);
  // Writes the album id into the caller's own list when one was given. A null request becomes an
  // empty list, which means sharing with nobody.
  list->set_id(album.ToBytes());
  // The requested list waits here while the cache looks up the old one; OnGetOldShareToList picks
  // it up to compare the two.
  m_message = list;
  cache::CacheManager::GetInstance()->GetCollectionSharedList(
      album, CacheAnswer(this, &AlbumsOperation::OnGetOldShareToList));
}

void AlbumsOperation::OnGetOldShareToList(const UniqueID& album,
                                          const scoped_refptr<Protobuf::ShareToList>& old_list) {
  if (!CHECKED(m_message && m_message->GetTypeName() == "Protobuf.ShareToList")) return;
  scoped_refptr<Protobuf::ShareToList> requested(
      static_cast<Protobuf::ShareToList*>(m_message.get()));
  Protobuf::ShareToList empty;
  // An album without a stored list counts as shared with nobody, so every requested user ends up
  // in the added list.
  const Protobuf::ShareToList& old = old_list ? *old_list : empty;

  // The service is sent differences instead of the full list. If the old list is Ann and Bob and
  // the new one Bob and Cy, then Ann goes into removed and Cy into added, while Bob appears in
  // neither.
  scoped_refptr<Protobuf::ShareToList> removed(new Protobuf::ShareToList);
  for (int i = 0; i < old.share_to_size(); ++i) {
    if (FindShareTarget(*requested, old.share_to(i)) < 0)
      *removed->add_share_to() = old.share_to(i);
  }
  scoped_refptr<Protobuf::ShareToList> added(new Protobuf::ShareToList);
  for (int i = 0; i < requested->share_to_size(); ++i) {
    if (FindShareTarget(old, requested->share_to(i)) < 0)
      *added->add_share_to() = requested->share_to(i);
  }

  bool sent = false;
  // A list without entries is not sent, so an unchanged selection makes no request at all.
  if (removed->share_to_size() > 0) {
    removed->set_id(album.ToBytes());
    m_delegate = StartRequest(WSWrapper::GetInstance()->DeleteAlbumSharers(removed.get()),
                              DELETE_SHARERS, album, UniqueID(), nullptr);
    sent = true;
  }
  if (added->share_to_size() > 0) {
    added->set_id(album.ToBytes());
    // Both requests can run at the same time, so the second needs its own member. Storing it in
    // m_delegate would release the first delegate, and destroying that one cancels its request.
    m_secondDelegate = StartRequest(WSWrapper::GetInstance()->AddAlbumSharers(added.get()),
                                    ADD_SHARERS, album, UniqueID(), nullptr);
    sent = true;
  }

  // The cache takes the requested list straight away, without waiting for the replies. An empty
  // list is stored as null.
  cache::CacheManager* cache = cache::CacheManager::GetInstance();
  if (requested->share_to_size() == 0)
    cache->SetCollectionSharedList(album, scoped_refptr<Protobuf::ShareToList>());
  else
    cache->SetCollectionSharedList(album, requested);

  // The notice carries the full new count, not the difference: going from two users to three
  // reports 3. When both lists hold the same users, nothing is posted.
  if (sent) {
    EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyAlbumSharedCount, album,
                                  static_cast<int32>(requested->share_to_size()));
  }
}

// The list goes from the service to listeners through OnGetSharedAlbumShareToListFromServer;
// neither the cache nor the held callback is involved.
void AlbumsOperation::GetSharedAlbumShareToListFromServer(const UniqueID& album,
                                                          const std::wstring& path) {
  m_delegate = StartRequest(WSWrapper::GetInstance()->GetSharedAlbumSharers(album, path),
                            GET_SHARERS, album, UniqueID(), nullptr);
}

void AlbumsOperation::OnGetSharedAlbumShareToListFromServer(
    const scoped_refptr<Protobuf::ShareToList>& list) {
  EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifySharedAlbumShareToList, list);
}

// Replies -----------------------------------------------------------------------------

void AlbumsOperation::OnReplyMessage(AlbumsOperationDelegate* delegate,
                                     const scoped_refptr<google::protobuf::Message>& message) {
  // Only these two kinds use a message in the reply; for the others the outcome of the request is
  // enough. A missing or wrongly typed message is dropped before the cast, and for CREATE_ALBUM
  // that leaves m_albumCreated false, so completion reports the error.
  switch (delegate->kind()) {
    case CREATE_ALBUM:
      if (!CHECKED(message) || !CHECKED(message->GetTypeName() == "Protobuf.Collection")) return;
      OnCreateAlbum(
          scoped_refptr<Protobuf::Collection>(static_cast<Protobuf::Collection*>(message.get())));
      break;
    case GET_SHARERS:
      if (!CHECKED(message) || !CHECKED(message->GetTypeName() == "Protobuf.ShareToList")) return;
      OnGetSharedAlbumShareToListFromServer(
          scoped_refptr<Protobuf::ShareToList>(static_cast<Protobuf::ShareToList*>(message.get())));
      break;
    default:
      break;
  }
}

// Called once for each delegate, after any reply messages, with the final outcome.
void AlbumsOperation::OnRequestCompleted(AlbumsOperationDelegate* delegate, bool success) {
  switch (delegate->kind()) {
    case DELETE_ALBUM:
    case DENY_SHARED_ALBUM:
      if (success)
        OnDeleteAlbum(delegate->album_id());
      else
        OnDeleteAlbumError(delegate->album_id());
      break;
    case DELETE_PHOTOS:
      if (success)
        OnDeletePhotoFromAlbum(delegate);
      else
        OnDeletePhotoFromAlbumError(delegate->album_id());
      break;
    case MOVE_PHOTOS:
      OnMovePhotos(delegate->album_id(), delegate->second_id(), success);
      break;
    case CREATE_ALBUM:
      // A reply without a usable album is a failure too; a failure after
      // the album arrived changes nothing.
      if (!m_albumCreated) OnCreateAlbumError();
      break;
    case CHANGE_ALBUM:
      if (success)
        OnChangeAlbum();
      else
        OnChangeAlbumError(delegate->album_id());
      break;
    // These kinds have nothing left to do here: their cache updates or notices were made when the
    // request was sent or when its message arrived.
    case CHANGE_FACE:
    case ADD_SHARERS:
    case DELETE_SHARERS:
    case GET_SHARERS:
      break;
  }
}

// AlbumsOperationDelegate -----------------------------------------------------------

AlbumsOperationDelegate::AlbumsOperationDelegate(
    AlbumsOperation* operation, Transfer::WSClient* client, AlbumsOperation::AlbumsRequestKind kind,
    const UniqueID& album, const UniqueID& second,
    const scoped_refptr<google::protobuf::Message>& body)
    : m_operation(operation),
      m_client(client),
      m_kind(kind),
      m_status(0),
      m_wrongData(false),
      m_albumId(album),
      m_secondId(second),
      m_requestBody(body) {}

// m_client is still set only if the request never completed. It is then cancelled and detached, so
// that the client doesn't call back into a destroyed delegate.
AlbumsOperationDelegate::~AlbumsOperationDelegate() {
  if (m_client) {
    m_client->Cancel();
    m_client->DetachDelegate();
  }
}

void AlbumsOperationDelegate::OnReceivedResponse(const Transfer::ResourceResponseInfo& info) {
  // Kept for OnCompletedRequest, which accepts nothing but 200.
  m_status = info.response_code();
  if (m_kind == AlbumsOperation::DELETE_PHOTOS) {
    // Cleared first so that a value from an earlier response can't be taken for this one's.
    m_removedSize.clear();
    if (info.headers) info.headers->GetNormalizedHeader("removed_size", &m_removedSize);
  }
}

void AlbumsOperationDelegate::OnReceivedMessage(
    const std::string& name, const scoped_refptr<google::protobuf::Message>& message) {
  // m_operation is null once the request has completed, so a message arriving after that is
  // ignored.
  if (m_operation) m_operation->OnReplyMessage(this, message);
}

// Only noted here. It turns the request into a failure at completion, even with status 200.
void AlbumsOperationDelegate::OnReceivedWrongData() { m_wrongData = true; }

void AlbumsOperationDelegate::OnCompletedRequest(const net::URLRequestStatus& status,
                                                 const std::string& security_info,
                                                 const base::Time& completion_time) {
  // Keeps this object alive to the end of the method, since the handlers below may let go of the
  // operation's reference to it.
  scoped_refptr<AlbumsOperationDelegate> self(this);
  // Tells the destructor that the request is over and there is nothing to cancel.
  m_client = nullptr;
  // All three conditions must hold. A reply of 200 with unreadable data fails, and so does a
  // request that never started, because its status is still 0.
  bool success =
      !m_wrongData && m_status == 200 && status.status() == net::URLRequestStatus::SUCCESS;
  scoped_refptr<AlbumsOperation> operation;
  // Moving the reference out breaks the cycle in which operation and delegate hold each other, and
  // makes a second completion do nothing. The local reference keeps the operation alive while its
  // handler runs.
  operation.swap(m_operation);
  if (operation) operation->OnRequestCompleted(this, success);
}

void AlbumsOperationDelegate::OnSSLCertificateError(Transfer::SSLErrorHandler* handler) {
  // Certificate errors are not expected to reach this delegate, and the handler is left unused.
  NOTREACHED();
}

}  // namespace Brindle

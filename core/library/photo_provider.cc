/*
 * Turns calls about photos, albums and contacts into operations that run on Worker. A call builds
 * an operation from the provider's parts, gives it the caller's loop and callback where there is
 * one, and posts the work; the posted closure holds a reference, so the operation lives on after
 * the call returns. Operations of one kind share one queue of pending changes owned by the
 * provider, so changes of the same item made by separate calls meet there. At a user's start the
 * changes kept in the cache are read back and go through the same operations, called directly
 * since that code is on Worker already.
 */
#include "core/library/photo_provider.h"

#include <memory>
#include <utility>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "base/once_callback.h"
#include "base/once_closure.h"
#include "base/repeating_callback.h"
#include "base/utf_string_conversions.h"
#include "core/cache/cache_manager.h"
#include "core/library/kept_changes.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/instance_slot.h"
#include "core/transfer/photo_exporter.h"
#include "core/transfer/photo_importer.h"

namespace Brindle {

namespace {

// Must be called on the caller's own thread: CallerLoop::Current() is read here, before the work
// is posted. Read inside the posted closure it would name Worker's loop instead. The callback's
// type picks the SetCallback overload.
template <class Callback>
scoped_refptr<PhotosOperation> NewPhotosOperation(const PhotosOperation::Parts& parts,
                                                  Callback callback, int priority) {
  scoped_refptr<PhotosOperation> operation(new PhotosOperation(parts));
  operation->SetCallback(std::move(callback), CallerLoop::Current());
  operation->set_priority(priority);
  return operation;
}

}  // namespace

// PhotoFetch -----------------------------------------------------------------------

PhotoFetch::PhotoFetch() {}

PhotoFetch::PhotoFetch(const scoped_refptr<PhotosOperation>& operation) : m_operation(operation) {}

// Copies share one operation, so cancelling through one copy stops the fetch for them all, though
// the others go on holding their reference.
PhotoFetch::PhotoFetch(const PhotoFetch& other) : m_operation(other.m_operation) {}

PhotoFetch& PhotoFetch::operator=(const PhotoFetch& other) {
  m_operation = other.m_operation;
  return *this;
}

// Letting go of a PhotoFetch does not cancel it: the posted task has its own reference and the
// callback may still run. A caller that no longer wants the answer has to call Cancle.
PhotoFetch::~PhotoFetch() {}

// The cancel is itself a task for Worker, posted after the one that started the fetch, so the
// operation is not yet stopped when this returns.
void PhotoFetch::Cancle() {
  if (!m_operation) return;
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation = m_operation] { operation->Cancel(); });
  // The closure above took its own reference, so this one can go. A second Cancle on the same
  // object then does nothing.
  m_operation = nullptr;
}

// PhotoProvider -------------------------------------------------------------------

PhotoProvider::PhotoProvider(const Parts& parts)
    : m_parts(parts),
      m_photoEdits(new PhotoEdits),
      m_albumEdits(new AlbumEdits),
      m_contactEdits(new ContactEdits) {}

PhotoProvider::~PhotoProvider() {}

// Built afresh for each operation. The pointers to the edits and look-ups are borrowed from the
// provider, and change_cover holds a bare |this|, so the provider has to outlive the operations
// given these parts.
AlbumsOperation::Parts PhotoProvider::albums_parts() {
  AlbumsOperation::Parts parts;
  // Copies the cache, transport and hub in one assignment to the shared base; a field added to
  // OperationParts comes along without a change here.
  static_cast<OperationParts&>(parts) = m_parts;
  parts.importer = m_parts.importer;
  parts.edits = m_albumEdits.get();
  parts.look_ups = &m_lookUps;
  // A cover re-chosen after photos left or entered an album goes as the
  // user's own (the re-choice runs on Worker, while the provider lives).
  parts.change_cover = [this](const UniqueID& album, const UniqueID& photo) {
    // This makes a new operation and posts it, so the cover change runs as a task of its own and
    // not inside the operation that asked for it. The loop it records is that of the thread
    // running this closure.
    ChangeAlbumFaceID(album, photo);
  };
  return parts;
}

// Each photos operation gets the same |edits|. That is what makes two quick changes of one photo
// wait for each other, though each has its own operation.
PhotosOperation::Parts PhotoProvider::photos_parts() {
  PhotosOperation::Parts parts;
  static_cast<OperationParts&>(parts) = m_parts;
  parts.importer = m_parts.importer;
  parts.edits = m_photoEdits.get();
  return parts;
}

// |look_ups| is the same object the albums operations are given, so both kinds work on one shared
// state.
EventsOperation::Parts PhotoProvider::events_parts() {
  EventsOperation::Parts parts;
  static_cast<OperationParts&>(parts) = m_parts;
  parts.edits = m_contactEdits.get();
  parts.look_ups = &m_lookUps;
  return parts;
}

// |ids| is handed to Worker without a copy, so the caller must not change the list after this
// call. A null list becomes an empty one, and the operation still runs.
PhotoFetch PhotoProvider::GetPhotos(const scoped_refptr<Protobuf::IdList>& ids,
                                    PhotosOperation::PhotosCallback callback, int priority) {
  scoped_refptr<PhotosOperation> operation =
      NewPhotosOperation(photos_parts(), std::move(callback), priority);
  scoped_refptr<Protobuf::IdList> list =
      ids ? ids : scoped_refptr<Protobuf::IdList>(new Protobuf::IdList);
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, list] { operation->GetPhotos(list); });
  return PhotoFetch(operation);
}

// A list of one id, so the answer comes through the same callback type as for many.
PhotoFetch PhotoProvider::GetPhoto(const UniqueID& id, PhotosOperation::PhotosCallback callback,
                                   int priority) {
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  ids->add_id(id.ToBytes());
  return GetPhotos(ids, std::move(callback), priority);
}

PhotoFetch PhotoProvider::GetPhotoThumbnails(const scoped_refptr<Protobuf::IdList>& ids,
                                             PhotosOperation::ThumbnailCallback callback,
                                             int priority) {
  // Built by hand because the thumbnail callback has its own setter; the loop is still read here,
  // on the caller's thread.
  scoped_refptr<PhotosOperation> operation(new PhotosOperation(photos_parts()));
  operation->SetThumbnailCallback(std::move(callback), CallerLoop::Current());
  operation->set_priority(priority);
  scoped_refptr<Protobuf::IdList> list =
      ids ? ids : scoped_refptr<Protobuf::IdList>(new Protobuf::IdList);
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, list] { operation->GetPhotoThumbnails(list); });
  return PhotoFetch(operation);
}

PhotoFetch PhotoProvider::GetPhotoThumbnail(const UniqueID& id,
                                            PhotosOperation::PhotoDataCallback callback,
                                            int priority) {
  // The callback runs before this function returns, so the caller has no PhotoFetch yet when it is
  // answered. It gets an empty string object, not a null pointer, and the PhotoFetch returned
  // holds no operation: Cancle on it does nothing.
  if (id.IsNull()) {
    // Nothing to fetch: answered here and now, without data.
    std::move(callback).Run(id, scoped_refptr<base::RefCountedString>(new base::RefCountedString));
    return PhotoFetch();
  }
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  ids->add_id(id.ToBytes());
  // One id, one answer: the thumbnail stream runs the caller's callback
  // once and shares it until the last copy goes.
  PhotosOperation::ThumbnailCallback once;
  // Stays empty when the caller gave no callback, so the operation is not handed a wrapper around
  // nothing.
  if (callback) {
    // The thumbnail callback can be copied and a once callback cannot, so the latter is held
    // through a shared_ptr that the copies of the closure share.
    once = [held = std::make_shared<PhotosOperation::PhotoDataCallback>(std::move(callback))](
               UniqueID photo, scoped_refptr<base::RefCountedString> data) {
      std::move(*held).Run(photo, data);
    };
  }
  return GetPhotoThumbnails(ids, std::move(once), priority);
}

PhotoFetch PhotoProvider::GetPhotoDisplay(const UniqueID& id,
                                          PhotosOperation::PhotoDataCallback callback,
                                          int priority) {
  scoped_refptr<PhotosOperation> operation =
      NewPhotosOperation(photos_parts(), std::move(callback), priority);
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, id] { operation->GetPhotoDisplay(id); });
  return PhotoFetch(operation);
}

PhotoFetch PhotoProvider::GetPhotoOriginal(const UniqueID& id,
                                           PhotosOperation::PhotoDataCallback callback,
                                           int priority, PhotosOperation::FailureNote failure) {
  scoped_refptr<PhotosOperation> operation =
      NewPhotosOperation(photos_parts(), std::move(callback), priority);
  // Set before the post, so that the note is in place when Worker starts the fetch.
  operation->SetFailureNote(std::move(failure));
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, id] { operation->GetPhotoOriginal(id); });
  return PhotoFetch(operation);
}

// |photo| is shared with Worker, not copied: the caller leaves it alone from here on. It should
// carry the photo's id and only the fields being changed, since whatever is set in it is laid over
// the record shown while the change is pending.
void PhotoProvider::ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo) {
  scoped_refptr<PhotosOperation> operation(new PhotosOperation(photos_parts()));
  operation->SetLoop(CallerLoop::Current());
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, photo] { operation->ChangePhotoMetadata(photo); });
}

// Albums ------------------------------------------------------------------------------

namespace {

template <class Callback>
scoped_refptr<AlbumsOperation> NewAlbumsOperation(const AlbumsOperation::Parts& parts,
                                                  Callback callback) {
  scoped_refptr<AlbumsOperation> operation(new AlbumsOperation(parts));
  operation->SetCallback(std::move(callback), CallerLoop::Current());
  return operation;
}

// For calls without a callback: the operation still learns the caller's loop.
scoped_refptr<AlbumsOperation> NewAlbumsOperation(const AlbumsOperation::Parts& parts) {
  scoped_refptr<AlbumsOperation> operation(new AlbumsOperation(parts));
  operation->SetLoop(CallerLoop::Current());
  return operation;
}

}  // namespace

void PhotoProvider::GetAllAlbums(AlbumsOperation::AlbumListCallback callback) {
  scoped_refptr<AlbumsOperation> operation =
      NewAlbumsOperation(albums_parts(), std::move(callback));
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation] { operation->GetAllAlbums(); });
}

void PhotoProvider::GetAlbumPhotoList(const UniqueID& album,
                                      AlbumsOperation::AlbumPhotoListCallback callback) {
  scoped_refptr<AlbumsOperation> operation =
      NewAlbumsOperation(albums_parts(), std::move(callback));
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, album] { operation->GetAlbumPhotoList(album); });
}

// The id is made here and returned at once, before Worker has begun to create the album. Holding
// it is no sign that the album exists; the outcome comes through |callback|.
UniqueID PhotoProvider::CreateAlbum(const std::wstring& name,
                                    AlbumsOperation::CreateAlbumCallback callback) {
  UniqueID id = UniqueID::Generate();
  scoped_refptr<AlbumsOperation> operation =
      NewAlbumsOperation(albums_parts(), std::move(callback));
  // The name is converted in the capture, so on the caller's thread, and the closure owns the
  // result.
  BrindleThread::PostTask(
      BrindleThread::WORKER, FROM_HERE,
      [operation, id, arg2 = WideToUTF8(name)] { operation->CreateAlbum(id, arg2); });
  return id;
}

// Only the id and the name are set. The other fields stay unset, so merging this change over the
// album leaves its cover and the rest as they were.
void PhotoProvider::RenameAlbum(const UniqueID& album, const std::wstring& name) {
  scoped_refptr<Protobuf::Collection> collection(new Protobuf::Collection);
  collection->set_name(WideToUTF8(name));
  collection->set_id(album.ToBytes());
  ChangeAlbum(collection);
}

// |collection| goes to Worker without a copy, so the caller must not change it afterwards.
void PhotoProvider::ChangeAlbum(const scoped_refptr<Protobuf::Collection>& collection) {
  scoped_refptr<AlbumsOperation> operation = NewAlbumsOperation(albums_parts());
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, collection] { operation->ChangeAlbum(collection); });
}

void PhotoProvider::DeleteAlbum(const UniqueID& album) {
  scoped_refptr<AlbumsOperation> operation = NewAlbumsOperation(albums_parts());
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, album] { operation->DeleteAlbum(album); });
}

void PhotoProvider::DenySharedAlbum(const UniqueID& album) {
  scoped_refptr<AlbumsOperation> operation = NewAlbumsOperation(albums_parts());
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, album] { operation->DenySharedAlbum(album); });
}

void PhotoProvider::DeletePhotoFromAlbum(const UniqueID& album,
                                         const scoped_refptr<Protobuf::IdList>& photos) {
  scoped_refptr<AlbumsOperation> operation = NewAlbumsOperation(albums_parts());
  // A null list is taken as no photos; the operation is always given a list. The list itself is
  // shared with Worker, not copied.
  scoped_refptr<Protobuf::IdList> list =
      photos ? photos : scoped_refptr<Protobuf::IdList>(new Protobuf::IdList);
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [operation, album, list] {
    operation->DeletePhotoFromAlbum(album, list);
  });
}

void PhotoProvider::MovePhotos(const UniqueID& from, const UniqueID& to,
                               const scoped_refptr<Protobuf::IdList>& photos,
                               AlbumsOperation::MovePhotosCallback callback) {
  scoped_refptr<AlbumsOperation> operation =
      NewAlbumsOperation(albums_parts(), std::move(callback));
  scoped_refptr<Protobuf::IdList> list =
      photos ? photos : scoped_refptr<Protobuf::IdList>(new Protobuf::IdList);
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, from, to, list] { operation->MovePhotos(from, to, list); });
}

// Called for the user's own choice and, through change_cover, for a cover re-chosen on Worker; in
// both cases the work is posted, never run inside this call.
void PhotoProvider::ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) {
  scoped_refptr<AlbumsOperation> operation = NewAlbumsOperation(albums_parts());
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [operation, album, photo] {
    operation->ChangeAlbumFaceID(album, photo);
  });
}

void PhotoProvider::ChangeAlbumShareToList(const UniqueID& album,
                                           const scoped_refptr<Protobuf::ShareToList>& list) {
  scoped_refptr<AlbumsOperation> operation = NewAlbumsOperation(albums_parts());
  // The operation stamps the album's id on the list: it works on a copy.
  scoped_refptr<Protobuf::ShareToList> copy(list ? new Protobuf::ShareToList(*list)
                                                 : new Protobuf::ShareToList);
  // |copy| is never null: a null |list| became an empty one above.
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [operation, album, copy] {
    operation->ChangeAlbumShareToList(album, copy);
  });
}

void PhotoProvider::GetAlbumShareToList(const UniqueID& album,
                                        AlbumsOperation::ShareToListCallback callback) {
  scoped_refptr<AlbumsOperation> operation =
      NewAlbumsOperation(albums_parts(), std::move(callback));
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, album] { operation->GetAlbumShareToList(album); });
}

void PhotoProvider::GetSharedAlbumShareToListFromServer(const UniqueID& album,
                                                        const std::wstring& path) {
  // Unlike the other album calls, this one hands its operation neither a callback nor the caller's
  // loop.
  scoped_refptr<AlbumsOperation> operation(new AlbumsOperation(albums_parts()));
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [operation, album, path] {
    operation->GetSharedAlbumShareToListFromServer(album, path);
  });
}

// Contacts ---------------------------------------------------------------------------

namespace {

// The operation's own copy: the caller's message stays the caller's, to
// change on its own thread while the request runs.
scoped_refptr<Protobuf::Contact> CopyOf(const scoped_refptr<Protobuf::Contact>& contact) {
  // Null stays null and reaches the operation as null.
  return contact ? new Protobuf::Contact(*contact) : nullptr;
}

template <class Callback>
scoped_refptr<EventsOperation> NewEventsOperation(const EventsOperation::Parts& parts,
                                                  Callback callback) {
  scoped_refptr<EventsOperation> operation(new EventsOperation(parts));
  operation->SetCallback(std::move(callback), CallerLoop::Current());
  return operation;
}

scoped_refptr<EventsOperation> NewEventsOperation(const EventsOperation::Parts& parts) {
  scoped_refptr<EventsOperation> operation(new EventsOperation(parts));
  operation->SetLoop(CallerLoop::Current());
  return operation;
}

}  // namespace

void PhotoProvider::AddNewContact(const scoped_refptr<Protobuf::Contact>& contact,
                                  EventsOperation::ContactCallback callback) {
  scoped_refptr<EventsOperation> operation =
      NewEventsOperation(events_parts(), std::move(callback));
  // CopyOf runs while the closure is built, on the caller's thread. Moved into the closure's body
  // it would read the message on Worker while the caller may be changing it.
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, arg = CopyOf(contact)] { operation->AddNewContact(arg); });
}

void PhotoProvider::DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  scoped_refptr<EventsOperation> operation = NewEventsOperation(events_parts());
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, arg = CopyOf(contact)] { operation->DeleteNewContact(arg); });
}

void PhotoProvider::ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  scoped_refptr<EventsOperation> operation = NewEventsOperation(events_parts());
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, arg = CopyOf(contact)] { operation->ModifyNewContact(arg); });
}

void PhotoProvider::SearchContacts(const std::string& keyword,
                                   EventsOperation::AccountListCallback callback) {
  scoped_refptr<EventsOperation> operation =
      NewEventsOperation(events_parts(), std::move(callback));
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation, keyword] { operation->SearchContacts(keyword); });
}

void PhotoProvider::GetAllNewContacts(EventsOperation::ContactListCallback callback) {
  scoped_refptr<EventsOperation> operation =
      NewEventsOperation(events_parts(), std::move(callback));
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [operation] { operation->GetAllNewContacts(); });
}

// Asks both directly on the calling thread, without a post. The exporter is asked only when the
// importer has nothing.
bool PhotoProvider::HasTransferTasks() {
  if (m_parts.importer->GetHasImportPhotos()) return true;
  return m_parts.exporter->GetHasExportPhotos();
}

// Kept changes -----------------------------------------------------------------------

namespace {

// Null when the bytes do not parse. Bytes that do parse may still lack an id, so photo and album
// changes are checked for one as well.
template <class Message>
scoped_refptr<Message> Parse(const std::string& bytes) {
  scoped_refptr<Message> message(new Message);
  if (!message->ParseFromString(bytes)) return nullptr;
  return message;
}

// Sends |kept| again through its operation; false when its bytes are not
// a change of its kind.
bool SendAgain(PhotoProvider* provider, const cache::CacheManager::KeptChange& kept) {
  // Already on Worker, so the operations below are called directly, and the loop they get is
  // Worker's own.
  const CallerLoop here = CallerLoop::Current();
  switch (static_cast<KeptChangeKind>(kept.kind)) {
    case KeptChangeKind::kPhoto: {
      scoped_refptr<Protobuf::Photo> photo = Parse<Protobuf::Photo>(kept.change);
      // The id has to be 16 bytes long to be read as a UniqueID. A record with no id, or one of 12
      // bytes, is refused before an operation is made.
      if (!photo || photo->id().size() != 16) return false;
      scoped_refptr<PhotosOperation> operation(new PhotosOperation(provider->photos_parts()));
      operation->SetLoop(here);
      // Must come before the change is made: with the id set, KeepChange leaves the stored row as
      // it is. Without it the change would be kept a second time under a new id, and the old row
      // would never be forgotten by this operation.
      operation->set_kept_id(kept.id);
      operation->ChangePhotoMetadata(photo);
      return true;
    }
    case KeptChangeKind::kAlbum:
    case KeptChangeKind::kCover: {
      scoped_refptr<Protobuf::Collection> album = Parse<Protobuf::Collection>(kept.change);
      if (!album || album->id().size() != 16) return false;
      scoped_refptr<AlbumsOperation> operation(new AlbumsOperation(provider->albums_parts()));
      operation->SetLoop(here);
      operation->set_kept_id(kept.id);
      // Both kinds are stored as a Collection, so the message alone does not say which call made
      // it. Kind 2 goes out as an album change; kind 3 takes the album's id and face_photoid out
      // of the message and goes out as a cover change.
      if (static_cast<KeptChangeKind>(kept.kind) == KeptChangeKind::kAlbum) {
        operation->ChangeAlbum(album);
      } else {
        // A cover change needs a second id, the photo's. Without 16 bytes for it nothing is sent
        // and the caller drops the row.
        if (album->face_photoid().size() != 16) return false;
        operation->ChangeAlbumFaceID(UniqueID::FromBytes(album->id()),
                                     UniqueID::FromBytes(album->face_photoid()));
      }
      return true;
    }
    case KeptChangeKind::kContactName:
    case KeptChangeKind::kContactDelete: {
      scoped_refptr<Protobuf::Contact> contact = Parse<Protobuf::Contact>(kept.change);
      // Contacts are keyed by a number, not by 16 bytes, so parsing is the only test made here.
      if (!contact) return false;
      scoped_refptr<EventsOperation> operation(new EventsOperation(provider->events_parts()));
      operation->SetLoop(here);
      operation->set_kept_id(kept.id);
      // A name change and a deletion are both stored as a Contact. Only the kind tells them apart,
      // so mixing up the two branches would delete a contact the user renamed.
      if (static_cast<KeptChangeKind>(kept.kind) == KeptChangeKind::kContactName)
        operation->ModifyNewContact(contact);
      else
        operation->DeleteNewContact(contact);
      return true;
    }
  }
  // Reached for a kind outside 1 to 5: a stored 6, for instance, matches no case and is reported
  // as unreadable.
  return false;
}

void OnKeptChanges(PhotoProvider* provider, cache::CacheManager* store,
                   const scoped_refptr<cache::CacheManager::KeptChangeList>& list) {
  // No list means nothing is sent and nothing is forgotten: the rows stay as they are.
  if (!list) return;
  for (const cache::CacheManager::KeptChange& kept : list->data) {
    // A change sent again keeps its row here; its operation, which holds the kept id, forgets it
    // once it is answered. One that cannot be read does not stop those after it.
    if (SendAgain(provider, kept)) continue;
    LOG(ERROR) << "A kept change of kind " << kept.kind << " cannot be read; it is dropped";
    // ForgetKeptChange unsets the id it is given, and |kept| is const, so it works on a copy. If
    // the row stayed, it would fail the same way at every start.
    UniqueID id = kept.id;
    ForgetKeptChange(store, &id);
  }
}

}  // namespace

// Meant to run once, at the signed-in user's start. Rows stay in the cache until their changes are
// answered, so a second call in the meantime would read the same rows and queue those changes
// again.
void PhotoProvider::SendKeptChanges() {
  // Answered on Worker, while the provider and its cache live.
  cache::CacheManager* store = m_parts.cache;
  store->GetKeptChanges(
      [this, store](const scoped_refptr<cache::CacheManager::KeptChangeList>& list) {
        OnKeptChanges(this, store, list);
      });
}

// static
PhotoProvider* PhotoProvider::GetInstance() { return InstanceSlot<PhotoProvider>::Get(); }

}  // namespace Brindle

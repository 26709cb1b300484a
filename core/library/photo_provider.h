#ifndef CORE_LIBRARY_PHOTO_PROVIDER_H_
#define CORE_LIBRARY_PHOTO_PROVIDER_H_

#include <memory>
#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/library/albums_operation.h"
#include "core/library/events_operation.h"
#include "core/library/operation_parts.h"
#include "core/library/pending_edits.h"
#include "core/library/photos_operation.h"
#include "core/library/waiting_look_ups.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"

namespace Brindle {

class PhotoExporter;
class PhotoImporter;

// The handle of one photo fetch. Dropping it lets the fetch go on; Cancle
// stops it: no result is posted after the Worker thread has seen the
// cancel (results posted before still arrive).
class PhotoFetch {
 public:
  PhotoFetch();
  explicit PhotoFetch(const scoped_refptr<PhotosOperation>& operation);
  PhotoFetch(const PhotoFetch& other);
  PhotoFetch& operator=(const PhotoFetch& other);
  ~PhotoFetch();

  void Cancle();
  bool empty() const { return !m_operation; }
  PhotosOperation* operation() const { return m_operation.get(); }

 private:
  scoped_refptr<PhotosOperation> m_operation;
};

// The asynchronous photo, album and contact API of the data layer. Each call
// makes one operation, hands it the callback (owned from the call on; an
// empty one: no answer) and
// the caller's loop, posts it to the Worker thread and returns at once;
// results come back on the caller's loop. Photo getters may be called from
// any thread that runs a message loop. The registry holds the one instance.
// Each operation is built with the parts it uses, handed out from the
// provider's own.
class PhotoProvider {
 public:
  static const int kDefaultPriority = PhotosOperation::kDefaultPriority;

  // What the provider is built with. The transport and the event hub live
  // for the process. The cache, the importer and the exporter are the
  // signed-in user's, as the provider is: the data layer's shut-down stops
  // every data-layer thread (Worker, where the operations run and answer,
  // among them), then deletes the provider before them. The provider and
  // its operations may use them until then.
  struct Parts : OperationParts {
    PhotoImporter* importer = nullptr;
    PhotoExporter* exporter = nullptr;
  };

  explicit PhotoProvider(const Parts& parts);
  ~PhotoProvider();

  static PhotoProvider* GetInstance();

  // Photos. |priority|: 0 (most urgent) to 4 (idle).
  PhotoFetch GetPhotos(const scoped_refptr<Protobuf::IdList>& ids,
                       PhotosOperation::PhotosCallback callback, int priority = kDefaultPriority);
  PhotoFetch GetPhoto(const UniqueID& id, PhotosOperation::PhotosCallback callback,
                      int priority = kDefaultPriority);
  // Answers once per thumbnail found or fetched (empty bytes for one that
  // can't be had); the callback goes with the operation's last answer.
  PhotoFetch GetPhotoThumbnails(const scoped_refptr<Protobuf::IdList>& ids,
                                PhotosOperation::ThumbnailCallback callback,
                                int priority = kDefaultPriority);
  // Answers once; the zero id at once, here, without data.
  PhotoFetch GetPhotoThumbnail(const UniqueID& id, PhotosOperation::PhotoDataCallback callback,
                               int priority = kDefaultPriority);
  // Answer once: (id, bytes), or (id, no data) when the fetch failed.
  PhotoFetch GetPhotoDisplay(const UniqueID& id, PhotosOperation::PhotoDataCallback callback,
                             int priority = kDefaultPriority);
  // |failure| (when given) learns how a fetch that brings no bytes failed.
  PhotoFetch GetPhotoOriginal(const UniqueID& id, PhotosOperation::PhotoDataCallback callback,
                              int priority = kDefaultPriority,
                              PhotosOperation::FailureNote failure = nullptr);
  // |photo| holds the photo's id and the fields the user changed (a note, a
  // turn), nothing else: the service gets its own record, fetched just
  // before, with these fields over it.
  void ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo);

  // Albums.
  void GetAllAlbums(AlbumsOperation::AlbumListCallback callback);
  void GetAlbumPhotoList(const UniqueID& album, AlbumsOperation::AlbumPhotoListCallback callback);
  // Returns the new album's id at once, before the service has seen it.
  UniqueID CreateAlbum(const std::wstring& name, AlbumsOperation::CreateAlbumCallback callback);
  void RenameAlbum(const UniqueID& album, const std::wstring& name);
  void ChangeAlbum(const scoped_refptr<Protobuf::Collection>& collection);
  void DeleteAlbum(const UniqueID& album);
  void DenySharedAlbum(const UniqueID& album);
  void DeletePhotoFromAlbum(const UniqueID& album, const scoped_refptr<Protobuf::IdList>& photos);
  void MovePhotos(const UniqueID& from, const UniqueID& to,
                  const scoped_refptr<Protobuf::IdList>& photos,
                  AlbumsOperation::MovePhotosCallback callback);
  void ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo);
  void ChangeAlbumShareToList(const UniqueID& album,
                              const scoped_refptr<Protobuf::ShareToList>& list);
  void GetAlbumShareToList(const UniqueID& album, AlbumsOperation::ShareToListCallback callback);
  // The answer comes as the shared-album share-list notice.
  void GetSharedAlbumShareToListFromServer(const UniqueID& album, const std::wstring& path);

  // Contacts and users.
  void AddNewContact(const scoped_refptr<Protobuf::Contact>& contact,
                     EventsOperation::ContactCallback callback);
  void DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  // The contact's nickname (memo) changes; its other fields are the
  // service's.
  void ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void SearchContacts(const std::string& keyword, EventsOperation::AccountListCallback callback);
  void GetAllNewContacts(EventsOperation::ContactListCallback callback);

  // Blocking (UI thread): whether uploads or downloads are unfinished.
  bool HasTransferTasks();

  // Worker thread, at the signed-in user's start: the changes kept at the
  // end of the last run (core/library/kept_changes.h) go again, in the
  // order made, each through its operation as when it was made (shown at
  // once, told when refused).
  void SendKeptChanges();

  // The parts of the operations the provider makes: its own, with the
  // pending changes of their kind.
  AlbumsOperation::Parts albums_parts();
  PhotosOperation::Parts photos_parts();
  EventsOperation::Parts events_parts();

  // The changes of photo records, albums and contacts the service has not
  // answered yet (core/library/pending_edits.h). Worker thread only.
  PhotoEdits* photo_edits() { return m_photoEdits.get(); }
  AlbumEdits* album_edits() { return m_albumEdits.get(); }
  ContactEdits* contact_edits() { return m_contactEdits.get(); }
  // The look-ups of lost creates still unanswered. Worker thread only.
  const WaitingLookUps& look_ups() const { return m_lookUps; }

 private:
  const Parts m_parts;
  // Made with the provider; changes still pending when the data layer stops
  // go with it, unsent or unanswered: the cache never held them as done
  // (they are kept apart and go at the user's next start,
  // core/library/kept_changes.h).
  std::unique_ptr<PhotoEdits> m_photoEdits;
  std::unique_ptr<AlbumEdits> m_albumEdits;
  std::unique_ptr<ContactEdits> m_contactEdits;
  // Look-ups of creates whose reply was lost, waiting through the service's
  // trouble; each holds its operation. What still waits when the data layer
  // stops goes with the provider, unrun and unanswered.
  WaitingLookUps m_lookUps;

  DISALLOW_COPY_AND_ASSIGN(PhotoProvider);
};

}  // namespace Brindle

#endif  // CORE_LIBRARY_PHOTO_PROVIDER_H_

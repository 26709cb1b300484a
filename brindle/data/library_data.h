#ifndef BRINDLE_DATA_LIBRARY_DATA_H_
#define BRINDLE_DATA_LIBRARY_DATA_H_

// The data layer's library area: the activity log and push messages,
// albums, photos and contacts.
// UI thread; callbacks are taken over as DataLayer (data_layer.h) describes.

#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/account/push_message_manager.h"
#include "core/library/albums_operation.h"
#include "core/library/events_operation.h"
#include "core/library/photo_provider.h"
#include "core/library/photos_operation.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"

class LibraryData {
 public:
  typedef DailyUpdateManager::UpdatesCallback DailyUpdatesCallback;
  typedef PushMessageManager::MessageCallback PushMessageCallback;
  typedef PushMessageManager::FailureCallback PushFailureCallback;
  typedef Brindle::AlbumsOperation::AlbumListCallback AlbumListCallback;
  typedef Brindle::AlbumsOperation::AlbumPhotoListCallback AlbumPhotoListCallback;
  typedef Brindle::AlbumsOperation::CreateAlbumCallback CreateAlbumCallback;
  typedef Brindle::AlbumsOperation::ShareToListCallback ShareToListCallback;
  typedef Brindle::AlbumsOperation::MovePhotosCallback MovePhotosCallback;
  typedef Brindle::PhotosOperation::PhotosCallback PhotosCallback;
  typedef Brindle::PhotosOperation::PhotoDataCallback PhotoDataCallback;
  typedef Brindle::PhotosOperation::ThumbnailCallback ThumbnailCallback;
  typedef Brindle::EventsOperation::ContactCallback ContactCallback;
  typedef Brindle::EventsOperation::ContactListCallback ContactListCallback;
  typedef Brindle::EventsOperation::AccountListCallback AccountListCallback;

  // Request priorities of the photo fetches: 0 most urgent. The thumbnails
  // of tiles on screen go ahead of the bulk photo records of an album and
  // of the thumbnails of tiles off screen, which go at the metadata
  // priority.
  static constexpr int kImagePriority = 0;
  static constexpr int kVisibleThumbnailPriority = 2;
  static constexpr int kMetadataPriority = 3;

  virtual ~LibraryData() {}

  // --- Activity log and push messages ---
  // Replaces the stored callback, which gets every later answer.
  virtual void GetDailyUpdates(int32 count, int64 start_time, int64 end_time,
                               DailyUpdatesCallback callback) = 0;
  // |message_callback| runs once per delivered list until replaced.
  virtual void StartPushMessages(PushMessageCallback message_callback,
                                 PushFailureCallback failure_callback) = 0;
  virtual void StopPushMessages() = 0;

  // --- Albums ---
  virtual void GetAllAlbums(AlbumListCallback callback) = 0;
  virtual void GetAlbumPhotoList(const UniqueID& album, AlbumPhotoListCallback callback) = 0;
  // The new album's id, made at once; the album also arrives as an event.
  virtual UniqueID CreateAlbum(const std::wstring& name, CreateAlbumCallback callback) = 0;
  virtual void RenameAlbum(const UniqueID& album, const std::wstring& name) = 0;
  virtual void DeleteAlbum(const UniqueID& album) = 0;
  virtual void DenySharedAlbum(const UniqueID& album) = 0;
  virtual void ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) = 0;
  virtual void GetAlbumShareToList(const UniqueID& album, ShareToListCallback callback) = 0;
  virtual void ChangeAlbumShareToList(const UniqueID& album,
                                      const scoped_refptr<Protobuf::ShareToList>& list) = 0;
  // The answer comes as the shared-album share-list event.
  virtual void GetSharedAlbumShareToListFromServer(const UniqueID& album,
                                                   const std::wstring& share_path) = 0;
  virtual void DeletePhotoFromAlbum(const UniqueID& album,
                                    const scoped_refptr<Protobuf::IdList>& photos) = 0;
  // |callback| may be empty.
  virtual void MovePhotos(const UniqueID& from, const UniqueID& to,
                          const scoped_refptr<Protobuf::IdList>& photos,
                          MovePhotosCallback callback) = 0;

  // --- Photos ---
  // Dropping the returned handle lets the fetch go on.
  virtual Brindle::PhotoFetch GetPhotos(const scoped_refptr<Protobuf::IdList>& ids,
                                        PhotosCallback callback, int priority) = 0;
  virtual Brindle::PhotoFetch GetPhoto(const UniqueID& photo, PhotosCallback callback,
                                       int priority) = 0;
  virtual Brindle::PhotoFetch GetPhotoThumbnail(const UniqueID& photo, PhotoDataCallback callback,
                                                int priority) = 0;
  // Thumbnails of several photos in one ask: |callback| runs once for each
  // photo answered, with its bytes or none (those the cache holds all in
  // one turn), and is destroyed after the last; destroyed early, the photos
  // not answered yet get nothing.
  virtual Brindle::PhotoFetch GetPhotoThumbnails(const std::vector<UniqueID>& photos,
                                                 ThumbnailCallback callback, int priority) = 0;
  virtual Brindle::PhotoFetch GetPhotoDisplay(const UniqueID& photo, PhotoDataCallback callback,
                                              int priority) = 0;
  virtual Brindle::PhotoFetch GetPhotoOriginal(const UniqueID& photo, PhotoDataCallback callback,
                                               int priority) = 0;
  // |photo| holds the id and the changed fields.
  virtual void ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo) = 0;
  virtual void StartSync() = 0;
  // A user's action needs fresh data (an album page opened): a sync that
  // waits for its retry runs now. Nothing when none waits.
  virtual void RunWaitingSync() = 0;

  // --- Contacts ---
  virtual void GetAllNewContacts(ContactListCallback callback) = 0;
  // |callback| may be empty.
  virtual void AddNewContact(const scoped_refptr<Protobuf::Contact>& contact,
                             ContactCallback callback) = 0;
  virtual void ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) = 0;
  virtual void DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact) = 0;
  // |keyword| in UTF-8.
  virtual void SearchContacts(const std::string& keyword, AccountListCallback callback) = 0;
};

// Declares every LibraryData operation as an override, for a class that
// implements them all (the program's data layer and the tests' fake): an
// operation added to the class above is added here too, once for both.
#define LIBRARY_DATA_OVERRIDES                                                                    \
  void GetDailyUpdates(int32 count, int64 start_time, int64 end_time,                             \
                       DailyUpdatesCallback callback) override;                                   \
  void StartPushMessages(PushMessageCallback message_callback,                                    \
                         PushFailureCallback failure_callback) override;                          \
  void StopPushMessages() override;                                                               \
  void GetAllAlbums(AlbumListCallback callback) override;                                         \
  void GetAlbumPhotoList(const UniqueID& album, AlbumPhotoListCallback callback) override;        \
  UniqueID CreateAlbum(const std::wstring& name, CreateAlbumCallback callback) override;          \
  void RenameAlbum(const UniqueID& album, const std::wstring& name) override;                     \
  void DeleteAlbum(const UniqueID& album) override;                                               \
  void DenySharedAlbum(const UniqueID& album) override;                                           \
  void ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) override;                  \
  void GetAlbumShareToList(const UniqueID& album, ShareToListCallback callback) override;         \
  void ChangeAlbumShareToList(const UniqueID& album,                                              \
                              const scoped_refptr<Protobuf::ShareToList>& list) override;         \
  void GetSharedAlbumShareToListFromServer(const UniqueID& album, const std::wstring& share_path) \
      override;                                                                                   \
  void DeletePhotoFromAlbum(const UniqueID& album, const scoped_refptr<Protobuf::IdList>& photos) \
      override;                                                                                   \
  void MovePhotos(const UniqueID& from, const UniqueID& to,                                       \
                  const scoped_refptr<Protobuf::IdList>& photos, MovePhotosCallback callback)     \
      override;                                                                                   \
  Brindle::PhotoFetch GetPhotos(const scoped_refptr<Protobuf::IdList>& ids,                       \
                                PhotosCallback callback, int priority) override;                  \
  Brindle::PhotoFetch GetPhoto(const UniqueID& photo, PhotosCallback callback, int priority)      \
      override;                                                                                   \
  Brindle::PhotoFetch GetPhotoThumbnail(const UniqueID& photo, PhotoDataCallback callback,        \
                                        int priority) override;                                   \
  Brindle::PhotoFetch GetPhotoThumbnails(const std::vector<UniqueID>& photos,                     \
                                         ThumbnailCallback callback, int priority) override;      \
  Brindle::PhotoFetch GetPhotoDisplay(const UniqueID& photo, PhotoDataCallback callback,          \
                                      int priority) override;                                     \
  Brindle::PhotoFetch GetPhotoOriginal(const UniqueID& photo, PhotoDataCallback callback,         \
                                       int priority) override;                                    \
  void ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo) override;                 \
  void StartSync() override;                                                                      \
  void RunWaitingSync() override;                                                                 \
  void GetAllNewContacts(ContactListCallback callback) override;                                  \
  void AddNewContact(const scoped_refptr<Protobuf::Contact>& contact, ContactCallback callback)   \
      override;                                                                                   \
  void ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) override;                \
  void DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact) override;                \
  void SearchContacts(const std::string& keyword, AccountListCallback callback) override;

#endif  // BRINDLE_DATA_LIBRARY_DATA_H_

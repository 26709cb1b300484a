#ifndef BRINDLE_DATA_DATA_LAYER_H_
#define BRINDLE_DATA_DATA_LAYER_H_

// The GUI's one way into the data layer.
//
// Every page, dialog and data module reaches the data layer's services
// through DataLayer::Current(), never through a data-layer singleton. The
// program's layer (RealDataLayer) forwards each call to the data layer;
// tests install a fake that records the calls and answers when told.
//
// Calls are made on the UI thread. An operation that takes a callback takes
// it over: the data layer runs it once on the asking loop and deletes it, or
// deletes it unrun (at shut-down, or when a newer request of a kind that
// keeps one callback replaces it). Pass weak callbacks, so that a page closed
// before its answer arrives is never called:
//
//   DataLayer::Current()->GetAllAlbums(
//       NewWeakCallback(weak_factory_.GetWeakPtr(), &AlbumPage::OnAlbums));
//
// Data events (album added, upload progress, ...) come to the observers
// added with AddObserver, on the UI thread.

#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"
#include "core/AccountManager.h"
#include "core/AlbumsOperation.h"
#include "core/EventNotification.h"
#include "core/EventsOperation.h"
#include "core/InviteManager.h"
#include "core/PhotoExporter.h"
#include "core/PhotoImporter.h"
#include "core/PhotoProvider.h"
#include "core/PhotosOperation.h"
#include "core/ProfileManager.h"
#include "core/proto/message_ref.h"
#include "core/push_message_manager.h"
#include "core/unique_id.h"

class FacePhotoCallback;
namespace Brindle {
class HeadPortraitView;
}

// A key/value settings store: the system's (computer-wide) or the signed-in
// user's. Reads wait for the store; writes are queued and return at once.
class SettingsStore : public base::RefCountedThreadSafe<SettingsStore> {
 public:
  // True when the key was found; |value| is untouched otherwise.
  virtual bool GetValue(const char* key, int32* value) = 0;
  virtual bool GetValue(const char* key, std::wstring* value) = 0;
  virtual void SetValue(const char* key, int32 value) = 0;
  virtual void SetValue(const char* key, const std::wstring& value) = 0;

 protected:
  friend class base::RefCountedThreadSafe<SettingsStore>;
  virtual ~SettingsStore() {}
};

class DataLayer {
 public:
  // Callback types of the answers.
  typedef Brindle::AccountManager::LoginCallback LoginCallback;
  typedef Brindle::AccountManager::LastAccountCallback LastAccountCallback;
  typedef Brindle::AccountManager::UserTasksCallback UserTasksCallback;
  typedef Brindle::ProfileManager::ProfileCallback ProfileCallback;
  typedef Brindle::ProfileManager::SpaceInfoCallback SpaceInfoCallback;
  typedef Brindle::ProfileManager::CodeCallback CodeCallback;
  typedef Brindle::ProfileManager::DownloadPhotoCallback DownloadPhotoCallback;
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
  typedef Brindle::EventsOperation::ContactCallback ContactCallback;
  typedef Brindle::EventsOperation::ContactListCallback ContactListCallback;
  typedef Brindle::EventsOperation::AccountListCallback AccountListCallback;
  typedef Brindle::PhotoImporter::UploadInformationCallback UploadInformationCallback;
  typedef Brindle::PhotoImporter::TaskListCallback UploadTasksCallback;
  typedef Brindle::PhotoExporter::ExportInformationCallback ExportInformationCallback;
  typedef Brindle::PhotoExporter::ExportTasksCallback ExportTasksCallback;
  typedef base::RefCountedData<std::vector<FilePath> > FileList;

  // Request priorities of the photo fetches: 0 most urgent.
  static const int kImagePriority = 0;
  static const int kMetadataPriority = 3;

  virtual ~DataLayer() {}

  // The layer the GUI talks to: the one installed, else the program's own.
  static DataLayer* Current();
  // Makes |layer| (not owned; null: the program's own) current and returns
  // the one installed before.
  static DataLayer* Install(DataLayer* layer);

  // --- Runtime ---
  // Starts the data layer on |data_folder| (made when missing); false, with
  // nothing started, when the folder cannot be made.
  virtual bool Start(const FilePath& data_folder) = 0;
  // Stops the whole data layer; answers still on their way are dropped.
  virtual void Stop() = 0;
  // The event hub (UI thread). Adding an observer twice is a failed check.
  virtual void AddObserver(Brindle::DataEventObserver* observer) = 0;
  virtual void RemoveObserver(Brindle::DataEventObserver* observer) = 0;
  virtual void AddObserver(Brindle::OperationResultObserver* observer) = 0;
  virtual void RemoveObserver(Brindle::OperationResultObserver* observer) = 0;
  // A new handle on the signed-in user's settings (|user|) or the system's.
  virtual scoped_refptr<SettingsStore> CreateConfiguration(bool user) = 0;

  // --- Account ---
  virtual void Login(const std::wstring& version, const std::wstring& login_id,
                     const std::wstring& account_type, const std::wstring& password, bool remember,
                     LoginCallback* callback) = 0;
  virtual void LoginWithToken(const std::wstring& version, const std::wstring& login_id,
                              const std::wstring& account_type, const std::string& token,
                              bool remember, LoginCallback* callback) = 0;
  // Replaces a callback still waiting.
  virtual void GetLastAccount(LastAccountCallback* callback) = 0;
  virtual void GetCurrentAccount(int64* user_id, std::wstring* login_id,
                                 std::wstring* account_type) = 0;
  // The signed-in user's id; -1 until a log-in succeeded.
  virtual int64 CurrentUserId() = 0;
  virtual void GetUserTasks(UserTasksCallback* callback) = 0;

  // --- Profile, storage space, password, e-mail, avatar ---
  // One callback per kind of request: a new request of a kind deletes the
  // callback of that kind still waiting, unrun.
  virtual void DownloadProfileUI(const std::wstring& login_id, const std::wstring& account_type,
                                 ProfileCallback* callback) = 0;
  virtual void UploadProfileUI(const Protobuf::User& profile, ProfileCallback* callback) = 0;
  virtual void GetSpaceInfoUI(int64 owner_id, SpaceInfoCallback* callback) = 0;
  virtual void UpdatePasswordUI(const std::wstring& account_type, const std::wstring& login_id,
                                const std::wstring& old_password, const std::wstring& new_password,
                                CodeCallback* callback) = 0;
  virtual void RequestVerifyCodeForEmailUI(const std::wstring& email, CodeCallback* callback) = 0;
  virtual void VerifyEmailUI(const std::wstring& account_type, const std::wstring& login_id,
                             const std::wstring& email, const std::wstring& code,
                             CodeCallback* callback) = 0;
  virtual void UploadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                             const std::string& jpeg, CodeCallback* callback) = 0;
  // A null callback keeps the one waiting.
  virtual void DownloadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                               DownloadPhotoCallback* callback) = 0;
  virtual void SetHeadPortraitView(Brindle::HeadPortraitView* view) = 0;
  // Forgets |view| only when it is the one set.
  virtual void ResetHeadPortraitView(Brindle::HeadPortraitView* view) = 0;

  // --- Invitations, contacts' face photos ---
  virtual bool AddInviteObserver(Brindle::InviteObserver* observer) = 0;
  virtual bool RemoveInviteObserver(Brindle::InviteObserver* observer) = 0;
  virtual void InviteFriendUI(Brindle::InviteID id) = 0;
  // |callback| gets exactly one answer; it is reference-counted and each
  // request holds a reference.
  virtual void DownloadFacePhoto(int64 user_id, FacePhotoCallback* callback) = 0;

  // --- Activity log and push messages ---
  // Replaces the stored callback, which gets every later answer.
  virtual void GetDailyUpdates(int32 count, int64 start_time, int64 end_time,
                               DailyUpdatesCallback* callback) = 0;
  // |message_callback| runs once per delivered list until replaced.
  virtual void StartPushMessages(PushMessageCallback* message_callback,
                                 PushFailureCallback* failure_callback) = 0;
  virtual void StopPushMessages() = 0;

  // --- Albums ---
  virtual void GetAllAlbums(AlbumListCallback* callback) = 0;
  virtual void GetAlbumPhotoList(const UniqueID& album, AlbumPhotoListCallback* callback) = 0;
  // The new album's id, made at once; the album also arrives as an event.
  virtual UniqueID CreateAlbum(const std::wstring& name, CreateAlbumCallback* callback) = 0;
  virtual void RenameAlbum(const UniqueID& album, const std::wstring& name) = 0;
  virtual void DeleteAlbum(const UniqueID& album) = 0;
  virtual void DenySharedAlbum(const UniqueID& album) = 0;
  virtual void ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) = 0;
  virtual void GetAlbumShareToList(const UniqueID& album, ShareToListCallback* callback) = 0;
  virtual void ChangeAlbumShareToList(const UniqueID& album,
                                      const scoped_refptr<Protobuf::ShareToList>& list) = 0;
  // The answer comes as the shared-album share-list event.
  virtual void GetSharedAlbumShareToListFromServer(const UniqueID& album,
                                                   const std::wstring& share_path) = 0;
  virtual void DeletePhotoFromAlbum(const UniqueID& album,
                                    const scoped_refptr<Protobuf::IdList>& photos) = 0;
  // |callback| may be null.
  virtual void MovePhotos(const UniqueID& from, const UniqueID& to,
                          const scoped_refptr<Protobuf::IdList>& photos,
                          MovePhotosCallback* callback) = 0;

  // --- Photos ---
  // Dropping the returned handle lets the fetch go on.
  virtual Brindle::PhotoFetch GetPhotos(const scoped_refptr<Protobuf::IdList>& ids,
                                        PhotosCallback* callback, int priority) = 0;
  virtual Brindle::PhotoFetch GetPhoto(const UniqueID& photo, PhotosCallback* callback,
                                       int priority) = 0;
  virtual Brindle::PhotoFetch GetPhotoThumbnail(const UniqueID& photo, PhotoDataCallback* callback,
                                                int priority) = 0;
  virtual Brindle::PhotoFetch GetPhotoDisplay(const UniqueID& photo, PhotoDataCallback* callback,
                                              int priority) = 0;
  virtual Brindle::PhotoFetch GetPhotoOriginal(const UniqueID& photo, PhotoDataCallback* callback,
                                               int priority) = 0;
  // |photo| holds the id and the changed fields.
  virtual void ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo) = 0;
  // Blocks until the import and export queues have answered.
  virtual bool HasTransferTasks() = 0;
  virtual void StartSync() = 0;

  // --- Contacts ---
  virtual void GetAllNewContacts(ContactListCallback* callback) = 0;
  // |callback| may be null.
  virtual void AddNewContact(const scoped_refptr<Protobuf::Contact>& contact,
                             ContactCallback* callback) = 0;
  virtual void ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) = 0;
  virtual void DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact) = 0;
  // |keyword| in UTF-8.
  virtual void SearchContacts(const std::string& keyword, AccountListCallback* callback) = 0;

  // --- Import and upload queue ---
  virtual void AppendPhoto(const UniqueID& album, const scoped_refptr<FileList>& files) = 0;
  virtual void GetUploadInformation(UploadInformationCallback* callback) = 0;
  virtual void GetAllUploadTasks(UploadTasksCallback* callback) = 0;
  virtual void CancelPhoto(const UniqueID& album, const UniqueID& photo) = 0;
  virtual void RetryUploadPhoto(const UniqueID& album, const UniqueID& photo) = 0;
  virtual void PauseUploads() = 0;
  virtual void ContinueUploads() = 0;

  // --- Export (download) queue ---
  virtual void ExportAlbum(const UniqueID& album, const FilePath& folder) = 0;
  virtual void ExportPhotoToFile(const UniqueID& photo, const FilePath& file) = 0;
  virtual void ExportPhotosToFolder(const scoped_refptr<Protobuf::IdList>& photos,
                                    const FilePath& folder) = 0;
  virtual void GetExportInformation(ExportInformationCallback* callback) = 0;
  virtual void GetAllExportTasks(ExportTasksCallback* callback) = 0;
  // |task| is a download task's id.
  virtual void CancelExportPhoto(const UniqueID& task) = 0;
  virtual void PauseExports() = 0;
  virtual void ContinueExports() = 0;

  // --- Service root (the invitation handling checks addresses against it) ---
  // The service's root without scheme ("host[:port]/path/"), from the data
  // layer's provider settings.
  virtual std::string GetServerPath() = 0;
};

// Installs a layer for its own lifetime (tests).
class ScopedDataLayer {
 public:
  explicit ScopedDataLayer(DataLayer* layer) : previous_(DataLayer::Install(layer)) {}
  ~ScopedDataLayer() { DataLayer::Install(previous_); }

 private:
  DataLayer* previous_;

  DISALLOW_COPY_AND_ASSIGN(ScopedDataLayer);
};

#endif  // BRINDLE_DATA_DATA_LAYER_H_

#ifndef BRINDLE_DATA_REAL_DATA_LAYER_H_
#define BRINDLE_DATA_REAL_DATA_LAYER_H_

#include "brindle/data/data_layer.h"
#include "brindle/data/data_services.h"

// The program's data layer: every call goes, unchanged, to the manager that
// |services| hold for it. Keeps nothing but |services|.
//
// Built by the shell at start-up and made the program's layer
// (ScopedProgramDataLayer) for the run; tests that want the real layer build
// one through their fixture. |services| must outlive the layer and every
// call made through it (data_services.h).
class RealDataLayer : public DataLayer {
 public:
  explicit RealDataLayer(const DataServices& services);
  ~RealDataLayer() override;

  // DataLayer.
  bool Start(const FilePath& data_folder) override;
  void Stop() override;
  void AddObserver(Brindle::DataEventObserver* observer) override;
  void RemoveObserver(Brindle::DataEventObserver* observer) override;
  void AddObserver(Brindle::OperationResultObserver* observer) override;
  void RemoveObserver(Brindle::OperationResultObserver* observer) override;

  // AccountData.
  void Login(const std::wstring& version, const std::wstring& login_id,
             const std::wstring& account_type, const std::wstring& password, bool remember,
             LoginCallback callback) override;
  void LoginWithToken(const std::wstring& version, const std::wstring& login_id,
                      const std::wstring& account_type, const std::string& token, bool remember,
                      LoginCallback callback) override;
  void GetLastAccount(LastAccountCallback callback) override;
  void GetCurrentAccount(int64* user_id, std::wstring* login_id,
                         std::wstring* account_type) override;
  int64 CurrentUserId() override;
  void GetUserTasks(UserTasksCallback callback) override;
  void DownloadProfileUI(const std::wstring& login_id, const std::wstring& account_type,
                         ProfileCallback callback) override;
  void UploadProfileUI(const Protobuf::User& profile, ProfileCallback callback) override;
  void GetSpaceInfoUI(int64 owner_id, SpaceInfoCallback callback) override;
  void UpdatePasswordUI(const std::wstring& account_type, const std::wstring& login_id,
                        const std::wstring& old_password, const std::wstring& new_password,
                        CodeCallback callback) override;
  void RequestVerifyCodeForEmailUI(const std::wstring& email, CodeCallback callback) override;
  void VerifyEmailUI(const std::wstring& account_type, const std::wstring& login_id,
                     const std::wstring& email, const std::wstring& code,
                     CodeCallback callback) override;
  void UploadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                     const std::string& jpeg, CodeCallback callback) override;
  void DownloadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                       DownloadPhotoCallback callback) override;
  void SetHeadPortraitView(Brindle::HeadPortraitView* view) override;
  void ResetHeadPortraitView(Brindle::HeadPortraitView* view) override;
  bool AddInviteObserver(Brindle::InviteObserver* observer) override;
  bool RemoveInviteObserver(Brindle::InviteObserver* observer) override;
  void InviteFriendUI(Brindle::InviteID id) override;
  void DownloadFacePhoto(int64 user_id, FacePhotoCallback* callback) override;

  // LibraryData.
  void GetDailyUpdates(int32 count, int64 start_time, int64 end_time,
                       DailyUpdatesCallback callback) override;
  void StartPushMessages(PushMessageCallback message_callback,
                         PushFailureCallback failure_callback) override;
  void StopPushMessages() override;
  void GetAllAlbums(AlbumListCallback callback) override;
  void GetAlbumPhotoList(const UniqueID& album, AlbumPhotoListCallback callback) override;
  UniqueID CreateAlbum(const std::wstring& name, CreateAlbumCallback callback) override;
  void RenameAlbum(const UniqueID& album, const std::wstring& name) override;
  void DeleteAlbum(const UniqueID& album) override;
  void DenySharedAlbum(const UniqueID& album) override;
  void ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) override;
  void GetAlbumShareToList(const UniqueID& album, ShareToListCallback callback) override;
  void ChangeAlbumShareToList(const UniqueID& album,
                              const scoped_refptr<Protobuf::ShareToList>& list) override;
  void GetSharedAlbumShareToListFromServer(const UniqueID& album,
                                           const std::wstring& share_path) override;
  void DeletePhotoFromAlbum(const UniqueID& album,
                            const scoped_refptr<Protobuf::IdList>& photos) override;
  void MovePhotos(const UniqueID& from, const UniqueID& to,
                  const scoped_refptr<Protobuf::IdList>& photos,
                  MovePhotosCallback callback) override;
  Brindle::PhotoFetch GetPhotos(const scoped_refptr<Protobuf::IdList>& ids,
                                PhotosCallback callback, int priority) override;
  Brindle::PhotoFetch GetPhoto(const UniqueID& photo, PhotosCallback callback,
                               int priority) override;
  Brindle::PhotoFetch GetPhotoThumbnail(const UniqueID& photo, PhotoDataCallback callback,
                                        int priority) override;
  Brindle::PhotoFetch GetPhotoThumbnails(const std::vector<UniqueID>& photos,
                                         ThumbnailCallback callback, int priority) override;
  Brindle::PhotoFetch GetPhotoDisplay(const UniqueID& photo, PhotoDataCallback callback,
                                      int priority) override;
  Brindle::PhotoFetch GetPhotoOriginal(const UniqueID& photo, PhotoDataCallback callback,
                                       int priority) override;
  void ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo) override;
  void StartSync() override;
  void GetAllNewContacts(ContactListCallback callback) override;
  void AddNewContact(const scoped_refptr<Protobuf::Contact>& contact,
                     ContactCallback callback) override;
  void ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) override;
  void DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact) override;
  void SearchContacts(const std::string& keyword, AccountListCallback callback) override;

  // TransferData.
  bool HasTransferTasks() override;
  void AppendPhoto(const UniqueID& album, const scoped_refptr<FileList>& files) override;
  void GetUploadInformation(UploadInformationCallback callback) override;
  void GetAllUploadTasks(UploadTasksCallback callback) override;
  void CancelPhoto(const UniqueID& album, const UniqueID& photo) override;
  void RetryUploadPhoto(const UniqueID& album, const UniqueID& photo) override;
  void PauseUploads() override;
  void ContinueUploads() override;
  void ExportAlbum(const UniqueID& album, const FilePath& folder) override;
  void ExportPhotoToFile(const UniqueID& photo, const FilePath& file) override;
  void ExportPhotosToFolder(const scoped_refptr<Protobuf::IdList>& photos,
                            const FilePath& folder) override;
  void GetExportInformation(ExportInformationCallback callback) override;
  void GetAllExportTasks(ExportTasksCallback callback) override;
  void CancelExportPhoto(const UniqueID& task) override;
  void PauseExports() override;
  void ContinueExports() override;

  // SettingsData.
  scoped_refptr<SettingsStore> CreateConfiguration(bool user) override;
  std::string GetServerPath() override;

 private:
  Brindle::ManagerRegistry* registry() const { return services_.registry; }

  const DataServices services_;

  DISALLOW_COPY_AND_ASSIGN(RealDataLayer);
};

#endif  // BRINDLE_DATA_REAL_DATA_LAYER_H_

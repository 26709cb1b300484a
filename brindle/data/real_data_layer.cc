#include "brindle/data/real_data_layer.h"

#include <utility>

#include "core/ConfigOperation.h"
#include "core/Configuration.h"
#include "core/DataManagerContext.h"
#include "core/SyncManager.h"

using Brindle::AccountManager;
using Brindle::EventNotification;
using Brindle::InviteManager;
using Brindle::PhotoExporter;
using Brindle::PhotoFetch;
using Brindle::PhotoImporter;
using Brindle::PhotoProvider;
using Brindle::ProfileManager;

namespace {

// A settings store over one of the data layer's configuration tables.
class ConfigurationStore : public SettingsStore {
 public:
  explicit ConfigurationStore(const scoped_refptr<Brindle::Configuration>& configuration)
      : configuration_(configuration) {}

  bool GetValue(const char* key, int32* value) override {
    return configuration_->GetValue(key, value);
  }
  bool GetValue(const char* key, std::wstring* value) override {
    return configuration_->GetValue(key, value);
  }
  void SetValue(const char* key, int32 value) override { configuration_->SetValue(key, value); }
  void SetValue(const char* key, const std::wstring& value) override {
    configuration_->SetValue(key, value);
  }

 private:
  ~ConfigurationStore() override {}

  scoped_refptr<Brindle::Configuration> configuration_;
};

PhotoProvider* Provider() { return PhotoProvider::GetInstance(); }
ProfileManager* Profile() { return ProfileManager::GetInstance(); }

}  // namespace

// static
RealDataLayer* RealDataLayer::GetInstance() {
  static RealDataLayer* layer = new RealDataLayer;
  return layer;
}

bool RealDataLayer::Start(const FilePath& data_folder) {
  return DataManagerContext::Initialize(data_folder);
}

void RealDataLayer::Stop() { DataManagerContext::Shutdown(); }

void RealDataLayer::AddObserver(Brindle::DataEventObserver* observer) {
  EventNotification::GetInstance()->AddObserver(observer);
}

void RealDataLayer::RemoveObserver(Brindle::DataEventObserver* observer) {
  EventNotification::GetInstance()->RemoveObserver(observer);
}

void RealDataLayer::AddObserver(Brindle::OperationResultObserver* observer) {
  EventNotification::GetInstance()->AddObserver(observer);
}

void RealDataLayer::RemoveObserver(Brindle::OperationResultObserver* observer) {
  EventNotification::GetInstance()->RemoveObserver(observer);
}

scoped_refptr<SettingsStore> RealDataLayer::CreateConfiguration(bool user) {
  return scoped_refptr<SettingsStore>(new ConfigurationStore(Brindle::Configuration::Create(user)));
}

void RealDataLayer::Login(const std::wstring& version, const std::wstring& login_id,
                          const std::wstring& account_type, const std::wstring& password,
                          bool remember, LoginCallback callback) {
  AccountManager::GetInstance()->Login(version, login_id, account_type, password, remember,
                                       std::move(callback));
}

void RealDataLayer::LoginWithToken(const std::wstring& version, const std::wstring& login_id,
                                   const std::wstring& account_type, const std::string& token,
                                   bool remember, LoginCallback callback) {
  AccountManager::GetInstance()->LoginWithToken(version, login_id, account_type, token, remember,
                                                std::move(callback));
}

void RealDataLayer::GetLastAccount(LastAccountCallback callback) {
  AccountManager::GetInstance()->GetLastAccount(std::move(callback));
}

void RealDataLayer::GetCurrentAccount(int64* user_id, std::wstring* login_id,
                                      std::wstring* account_type) {
  AccountManager::GetInstance()->GetCurrentAccount(user_id, login_id, account_type);
}

int64 RealDataLayer::CurrentUserId() { return g_currentUserId.load(); }

void RealDataLayer::GetUserTasks(UserTasksCallback callback) {
  AccountManager::GetInstance()->GetUserTasks(std::move(callback));
}

void RealDataLayer::DownloadProfileUI(const std::wstring& login_id,
                                      const std::wstring& account_type, ProfileCallback callback) {
  Profile()->DownloadProfileUI(login_id, account_type, std::move(callback));
}

void RealDataLayer::UploadProfileUI(const Protobuf::User& profile, ProfileCallback callback) {
  Profile()->UploadProfileUI(profile, std::move(callback));
}

void RealDataLayer::GetSpaceInfoUI(int64 owner_id, SpaceInfoCallback callback) {
  Profile()->GetSpaceInfoUI(owner_id, std::move(callback));
}

void RealDataLayer::UpdatePasswordUI(const std::wstring& account_type, const std::wstring& login_id,
                                     const std::wstring& old_password,
                                     const std::wstring& new_password, CodeCallback callback) {
  Profile()->UpdatePasswordUI(account_type, login_id, old_password, new_password,
                              std::move(callback));
}

void RealDataLayer::RequestVerifyCodeForEmailUI(const std::wstring& email, CodeCallback callback) {
  Profile()->RequestVerifyCodeForEmailUI(email, std::move(callback));
}

void RealDataLayer::VerifyEmailUI(const std::wstring& account_type, const std::wstring& login_id,
                                  const std::wstring& email, const std::wstring& code,
                                  CodeCallback callback) {
  Profile()->VerifyEmailUI(account_type, login_id, email, code, std::move(callback));
}

void RealDataLayer::UploadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                                  const std::string& jpeg, CodeCallback callback) {
  Profile()->UploadPhotoUI(account_type, login_id, jpeg, std::move(callback));
}

void RealDataLayer::DownloadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                                    DownloadPhotoCallback callback) {
  Profile()->DownloadPhotoUI(account_type, login_id, std::move(callback));
}

void RealDataLayer::SetHeadPortraitView(Brindle::HeadPortraitView* view) {
  Profile()->SetHeadPortraitView(view);
}

void RealDataLayer::ResetHeadPortraitView(Brindle::HeadPortraitView* view) {
  Profile()->ResetHeadPortraitView(view);
}

bool RealDataLayer::AddInviteObserver(Brindle::InviteObserver* observer) {
  return InviteManager::GetInstance()->AddObserver(observer);
}

bool RealDataLayer::RemoveInviteObserver(Brindle::InviteObserver* observer) {
  return InviteManager::GetInstance()->RemoveObserver(observer);
}

void RealDataLayer::InviteFriendUI(Brindle::InviteID id) {
  InviteManager::GetInstance()->InviteFriendUI(id);
}

void RealDataLayer::DownloadFacePhoto(int64 user_id, FacePhotoCallback* callback) {
  ContactOperation::S_DownloadFacePhoto(user_id, callback);
}

void RealDataLayer::GetDailyUpdates(int32 count, int64 start_time, int64 end_time,
                                    DailyUpdatesCallback callback) {
  DailyUpdateManager::GetInstance()->GetDailyUpdates(count, start_time, end_time,
                                                     std::move(callback));
}

void RealDataLayer::StartPushMessages(PushMessageCallback message_callback,
                                      PushFailureCallback failure_callback) {
  PushMessageManager::GetInstance()->Start(std::move(message_callback),
                                           std::move(failure_callback));
}

void RealDataLayer::StopPushMessages() { PushMessageManager::Stop(); }

void RealDataLayer::GetAllAlbums(AlbumListCallback callback) {
  Provider()->GetAllAlbums(std::move(callback));
}

void RealDataLayer::GetAlbumPhotoList(const UniqueID& album, AlbumPhotoListCallback callback) {
  Provider()->GetAlbumPhotoList(album, std::move(callback));
}

UniqueID RealDataLayer::CreateAlbum(const std::wstring& name, CreateAlbumCallback callback) {
  return Provider()->CreateAlbum(name, std::move(callback));
}

void RealDataLayer::RenameAlbum(const UniqueID& album, const std::wstring& name) {
  Provider()->RenameAlbum(album, name);
}

void RealDataLayer::DeleteAlbum(const UniqueID& album) { Provider()->DeleteAlbum(album); }

void RealDataLayer::DenySharedAlbum(const UniqueID& album) { Provider()->DenySharedAlbum(album); }

void RealDataLayer::ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) {
  Provider()->ChangeAlbumFaceID(album, photo);
}

void RealDataLayer::GetAlbumShareToList(const UniqueID& album, ShareToListCallback callback) {
  Provider()->GetAlbumShareToList(album, std::move(callback));
}

void RealDataLayer::ChangeAlbumShareToList(const UniqueID& album,
                                           const scoped_refptr<Protobuf::ShareToList>& list) {
  Provider()->ChangeAlbumShareToList(album, list);
}

void RealDataLayer::GetSharedAlbumShareToListFromServer(const UniqueID& album,
                                                        const std::wstring& share_path) {
  Provider()->GetSharedAlbumShareToListFromServer(album, share_path);
}

void RealDataLayer::DeletePhotoFromAlbum(const UniqueID& album,
                                         const scoped_refptr<Protobuf::IdList>& photos) {
  Provider()->DeletePhotoFromAlbum(album, photos);
}

void RealDataLayer::MovePhotos(const UniqueID& from, const UniqueID& to,
                               const scoped_refptr<Protobuf::IdList>& photos,
                               MovePhotosCallback callback) {
  Provider()->MovePhotos(from, to, photos, std::move(callback));
}

PhotoFetch RealDataLayer::GetPhotos(const scoped_refptr<Protobuf::IdList>& ids,
                                    PhotosCallback callback, int priority) {
  return Provider()->GetPhotos(ids, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhoto(const UniqueID& photo, PhotosCallback callback, int priority) {
  return Provider()->GetPhoto(photo, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoThumbnail(const UniqueID& photo, PhotoDataCallback callback,
                                            int priority) {
  return Provider()->GetPhotoThumbnail(photo, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoThumbnails(const std::vector<UniqueID>& photos,
                                             ThumbnailCallback callback, int priority) {
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  for (const UniqueID& photo : photos) ids->add_id(photo.ToBytes());
  return Provider()->GetPhotoThumbnails(ids, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoDisplay(const UniqueID& photo, PhotoDataCallback callback,
                                          int priority) {
  return Provider()->GetPhotoDisplay(photo, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoOriginal(const UniqueID& photo, PhotoDataCallback callback,
                                           int priority) {
  return Provider()->GetPhotoOriginal(photo, std::move(callback), priority);
}

void RealDataLayer::ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo) {
  Provider()->ChangePhotoMetadata(photo);
}

bool RealDataLayer::HasTransferTasks() { return Provider()->HasTransferTasks(); }

void RealDataLayer::StartSync() { Brindle::SyncManager::GetInstance()->Start(); }

void RealDataLayer::GetAllNewContacts(ContactListCallback callback) {
  Provider()->GetAllNewContacts(std::move(callback));
}

void RealDataLayer::AddNewContact(const scoped_refptr<Protobuf::Contact>& contact,
                                  ContactCallback callback) {
  Provider()->AddNewContact(contact, std::move(callback));
}

void RealDataLayer::ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  Provider()->ModifyNewContact(contact);
}

void RealDataLayer::DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  Provider()->DeleteNewContact(contact);
}

void RealDataLayer::SearchContacts(const std::string& keyword, AccountListCallback callback) {
  Provider()->SearchContacts(keyword, std::move(callback));
}

void RealDataLayer::AppendPhoto(const UniqueID& album, const scoped_refptr<FileList>& files) {
  PhotoImporter::GetInstance()->AppendPhoto(album, files);
}

void RealDataLayer::GetUploadInformation(UploadInformationCallback callback) {
  PhotoImporter::GetInstance()->GetUploadInformation(std::move(callback));
}

void RealDataLayer::GetAllUploadTasks(UploadTasksCallback callback) {
  PhotoImporter::GetInstance()->GetAllUploadTasks(std::move(callback));
}

void RealDataLayer::CancelPhoto(const UniqueID& album, const UniqueID& photo) {
  PhotoImporter::GetInstance()->CancelPhoto(album, photo);
}

void RealDataLayer::RetryUploadPhoto(const UniqueID& album, const UniqueID& photo) {
  PhotoImporter::GetInstance()->RetryUploadPhoto(album, photo);
}

void RealDataLayer::PauseUploads() { PhotoImporter::GetInstance()->Pause(); }

void RealDataLayer::ContinueUploads() { PhotoImporter::GetInstance()->Continue(); }

void RealDataLayer::ExportAlbum(const UniqueID& album, const FilePath& folder) {
  PhotoExporter::GetInstance()->ExportAlbum(album, folder);
}

void RealDataLayer::ExportPhotoToFile(const UniqueID& photo, const FilePath& file) {
  PhotoExporter::GetInstance()->ExportPhotoToFile(photo, file);
}

void RealDataLayer::ExportPhotosToFolder(const scoped_refptr<Protobuf::IdList>& photos,
                                         const FilePath& folder) {
  PhotoExporter::GetInstance()->ExportPhotosToFolder(photos, folder);
}

void RealDataLayer::GetExportInformation(ExportInformationCallback callback) {
  PhotoExporter::GetInstance()->GetExportInformation(std::move(callback));
}

void RealDataLayer::GetAllExportTasks(ExportTasksCallback callback) {
  PhotoExporter::GetInstance()->GetAllExportTasks(std::move(callback));
}

void RealDataLayer::CancelExportPhoto(const UniqueID& task) {
  PhotoExporter::GetInstance()->CancelExportPhoto(task);
}

void RealDataLayer::PauseExports() { PhotoExporter::GetInstance()->Pause(); }

void RealDataLayer::ContinueExports() { PhotoExporter::GetInstance()->Continue(); }

std::string RealDataLayer::GetServerPath() {
  return DataManagerContext::GetInstance()->server_path();
}

#include "brindle/data/real_data_layer.h"

#include <utility>

#include "base/logging.h"
#include "brindle/data/data_folder.h"

#include "core/account/config_operation.h"
#include "core/context/configuration.h"
#include "core/context/data_manager_context.h"
#include "core/context/manager_registry.h"
#include "core/net/network_retry.h"
#include "core/sync/sync_manager.h"

using Brindle::PhotoFetch;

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

}  // namespace

RealDataLayer::RealDataLayer(const DataServices& services) : services_(services) {
  CHECK(services_.registry);
  CHECK(services_.context);
  CHECK(services_.transport);
}

RealDataLayer::~RealDataLayer() {}

bool RealDataLayer::Start(const FilePath& data_folder) {
  // Where the photo cache keeps what it could not store, outside the data
  // folder (whose disk may be the full or read-only one).
  DataManagerContext::SetSpareFolder(GetSpareFolder());
  return DataManagerContext::Initialize(data_folder);
}

void RealDataLayer::Stop() { DataManagerContext::Shutdown(); }

void RealDataLayer::AddObserver(Brindle::DataEventObserver* observer) {
  registry()->GetEventNotification()->AddObserver(observer);
}

void RealDataLayer::RemoveObserver(Brindle::DataEventObserver* observer) {
  registry()->GetEventNotification()->RemoveObserver(observer);
}

void RealDataLayer::AddObserver(Brindle::OperationResultObserver* observer) {
  registry()->GetEventNotification()->AddObserver(observer);
}

void RealDataLayer::RemoveObserver(Brindle::OperationResultObserver* observer) {
  registry()->GetEventNotification()->RemoveObserver(observer);
}

bool RealDataLayer::NetworkDown() { return Brindle::ServiceAnswers::NetworkDown(); }

Brindle::WaitReason RealDataLayer::ServiceTrouble() { return Brindle::ServiceAnswers::Trouble(); }

void RealDataLayer::WaitForServiceAnswer(base::OnceClosure wake) {
  Brindle::ServiceAnswers::WaitForAnswer(FROM_HERE, std::move(wake));
}

scoped_refptr<SettingsStore> RealDataLayer::CreateConfiguration(bool user) {
  return scoped_refptr<SettingsStore>(new ConfigurationStore(Brindle::Configuration::Create(user)));
}

void RealDataLayer::Login(const std::wstring& version, const std::wstring& login_id,
                          const std::wstring& account_type, const std::wstring& password,
                          bool remember, LoginCallback callback) {
  registry()->GetAccountManager()->Login(version, login_id, account_type, password, remember,
                                         std::move(callback));
}

void RealDataLayer::LoginWithToken(const std::wstring& version, const std::wstring& login_id,
                                   const std::wstring& account_type, const std::string& token,
                                   bool remember, LoginCallback callback) {
  registry()->GetAccountManager()->LoginWithToken(version, login_id, account_type, token, remember,
                                                  std::move(callback));
}

void RealDataLayer::GetLastAccount(LastAccountCallback callback) {
  registry()->GetAccountManager()->GetLastAccount(std::move(callback));
}

void RealDataLayer::GetCurrentAccount(int64* user_id, std::wstring* login_id,
                                      std::wstring* account_type) {
  registry()->GetAccountManager()->GetCurrentAccount(user_id, login_id, account_type);
}

int64 RealDataLayer::CurrentUserId() {
  // Nobody is signed in while the data layer holds no account manager.
  int64 user_id = -1;
  if (Brindle::AccountManager* account = registry()->account_manager())
    account->GetCurrentAccount(&user_id, nullptr, nullptr);
  return user_id;
}

void RealDataLayer::GetUserTasks(UserTasksCallback callback) {
  registry()->GetAccountManager()->GetUserTasks(std::move(callback));
}

void RealDataLayer::DownloadProfileUI(const std::wstring& login_id,
                                      const std::wstring& account_type, ProfileCallback callback) {
  registry()->GetProfileManager()->DownloadProfileUI(login_id, account_type, std::move(callback));
}

void RealDataLayer::UploadProfileUI(const Protobuf::User& profile, ProfileCallback callback) {
  registry()->GetProfileManager()->UploadProfileUI(profile, std::move(callback));
}

void RealDataLayer::GetSpaceInfoUI(int64 owner_id, SpaceInfoCallback callback) {
  registry()->GetProfileManager()->GetSpaceInfoUI(owner_id, std::move(callback));
}

void RealDataLayer::UpdatePasswordUI(const std::wstring& account_type, const std::wstring& login_id,
                                     const std::wstring& old_password,
                                     const std::wstring& new_password, CodeCallback callback) {
  registry()->GetProfileManager()->UpdatePasswordUI(account_type, login_id, old_password,
                                                    new_password, std::move(callback));
}

void RealDataLayer::RequestVerifyCodeForEmailUI(const std::wstring& email, CodeCallback callback) {
  registry()->GetProfileManager()->RequestVerifyCodeForEmailUI(email, std::move(callback));
}

void RealDataLayer::VerifyEmailUI(const std::wstring& account_type, const std::wstring& login_id,
                                  const std::wstring& email, const std::wstring& code,
                                  CodeCallback callback) {
  registry()->GetProfileManager()->VerifyEmailUI(account_type, login_id, email, code,
                                                 std::move(callback));
}

void RealDataLayer::UploadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                                  const std::string& jpeg, CodeCallback callback) {
  registry()->GetProfileManager()->UploadPhotoUI(account_type, login_id, jpeg, std::move(callback));
}

void RealDataLayer::DownloadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                                    DownloadPhotoCallback callback) {
  registry()->GetProfileManager()->DownloadPhotoUI(account_type, login_id, std::move(callback));
}

void RealDataLayer::SetHeadPortraitView(Brindle::HeadPortraitView* view) {
  registry()->GetProfileManager()->SetHeadPortraitView(view);
}

void RealDataLayer::ResetHeadPortraitView(Brindle::HeadPortraitView* view) {
  registry()->GetProfileManager()->ResetHeadPortraitView(view);
}

bool RealDataLayer::AddInviteObserver(Brindle::InviteObserver* observer) {
  return registry()->GetInviteManager()->AddObserver(observer);
}

bool RealDataLayer::RemoveInviteObserver(Brindle::InviteObserver* observer) {
  return registry()->GetInviteManager()->RemoveObserver(observer);
}

void RealDataLayer::InviteFriendUI(Brindle::InviteID id) {
  registry()->GetInviteManager()->InviteFriendUI(id);
}

void RealDataLayer::DownloadFacePhoto(int64 user_id, FacePhotoCallback* callback) {
  ContactOperation::S_DownloadFacePhoto(user_id, callback, services_.transport);
}

void RealDataLayer::GetDailyUpdates(int32 count, int64 start_time, int64 end_time,
                                    DailyUpdatesCallback callback) {
  registry()->GetDailyUpdateManager()->GetDailyUpdates(count, start_time, end_time,
                                                       std::move(callback));
}

void RealDataLayer::StartPushMessages(PushMessageCallback message_callback,
                                      PushFailureCallback failure_callback) {
  registry()->GetPushMessageManager()->Start(std::move(message_callback),
                                             std::move(failure_callback));
}

void RealDataLayer::StopPushMessages() {
  // None made: nothing polls.
  if (PushMessageManager* push = registry()->push_message_manager()) push->Stop();
}

void RealDataLayer::GetAllAlbums(AlbumListCallback callback) {
  registry()->GetPhotoProvider()->GetAllAlbums(std::move(callback));
}

void RealDataLayer::GetAlbumPhotoList(const UniqueID& album, AlbumPhotoListCallback callback) {
  registry()->GetPhotoProvider()->GetAlbumPhotoList(album, std::move(callback));
}

UniqueID RealDataLayer::CreateAlbum(const std::wstring& name, CreateAlbumCallback callback) {
  return registry()->GetPhotoProvider()->CreateAlbum(name, std::move(callback));
}

void RealDataLayer::RenameAlbum(const UniqueID& album, const std::wstring& name) {
  registry()->GetPhotoProvider()->RenameAlbum(album, name);
}

void RealDataLayer::DeleteAlbum(const UniqueID& album) {
  registry()->GetPhotoProvider()->DeleteAlbum(album);
}

void RealDataLayer::DenySharedAlbum(const UniqueID& album) {
  registry()->GetPhotoProvider()->DenySharedAlbum(album);
}

void RealDataLayer::ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) {
  registry()->GetPhotoProvider()->ChangeAlbumFaceID(album, photo);
}

void RealDataLayer::GetAlbumShareToList(const UniqueID& album, ShareToListCallback callback) {
  registry()->GetPhotoProvider()->GetAlbumShareToList(album, std::move(callback));
}

void RealDataLayer::ChangeAlbumShareToList(const UniqueID& album,
                                           const scoped_refptr<Protobuf::ShareToList>& list) {
  registry()->GetPhotoProvider()->ChangeAlbumShareToList(album, list);
}

void RealDataLayer::GetSharedAlbumShareToListFromServer(const UniqueID& album,
                                                        const std::wstring& share_path) {
  registry()->GetPhotoProvider()->GetSharedAlbumShareToListFromServer(album, share_path);
}

void RealDataLayer::DeletePhotoFromAlbum(const UniqueID& album,
                                         const scoped_refptr<Protobuf::IdList>& photos) {
  registry()->GetPhotoProvider()->DeletePhotoFromAlbum(album, photos);
}

void RealDataLayer::MovePhotos(const UniqueID& from, const UniqueID& to,
                               const scoped_refptr<Protobuf::IdList>& photos,
                               MovePhotosCallback callback) {
  registry()->GetPhotoProvider()->MovePhotos(from, to, photos, std::move(callback));
}

PhotoFetch RealDataLayer::GetPhotos(const scoped_refptr<Protobuf::IdList>& ids,
                                    PhotosCallback callback, int priority) {
  return registry()->GetPhotoProvider()->GetPhotos(ids, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhoto(const UniqueID& photo, PhotosCallback callback, int priority) {
  return registry()->GetPhotoProvider()->GetPhoto(photo, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoThumbnail(const UniqueID& photo, PhotoDataCallback callback,
                                            int priority) {
  return registry()->GetPhotoProvider()->GetPhotoThumbnail(photo, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoThumbnails(const std::vector<UniqueID>& photos,
                                             ThumbnailCallback callback, int priority) {
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  for (const UniqueID& photo : photos) ids->add_id(photo.ToBytes());
  return registry()->GetPhotoProvider()->GetPhotoThumbnails(ids, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoDisplay(const UniqueID& photo, PhotoDataCallback callback,
                                          int priority) {
  return registry()->GetPhotoProvider()->GetPhotoDisplay(photo, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoOriginal(const UniqueID& photo, PhotoDataCallback callback,
                                           int priority) {
  return registry()->GetPhotoProvider()->GetPhotoOriginal(photo, std::move(callback), priority);
}

void RealDataLayer::ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo) {
  registry()->GetPhotoProvider()->ChangePhotoMetadata(photo);
}

bool RealDataLayer::HasTransferTasks() {
  return registry()->GetPhotoProvider()->HasTransferTasks();
}

void RealDataLayer::StartSync() { registry()->GetSyncManager()->Start(); }

void RealDataLayer::RunWaitingSync() { registry()->GetSyncManager()->RunWaiting(); }

void RealDataLayer::GetAllNewContacts(ContactListCallback callback) {
  registry()->GetPhotoProvider()->GetAllNewContacts(std::move(callback));
}

void RealDataLayer::AddNewContact(const scoped_refptr<Protobuf::Contact>& contact,
                                  ContactCallback callback) {
  registry()->GetPhotoProvider()->AddNewContact(contact, std::move(callback));
}

void RealDataLayer::ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  registry()->GetPhotoProvider()->ModifyNewContact(contact);
}

void RealDataLayer::DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  registry()->GetPhotoProvider()->DeleteNewContact(contact);
}

void RealDataLayer::SearchContacts(const std::string& keyword, AccountListCallback callback) {
  registry()->GetPhotoProvider()->SearchContacts(keyword, std::move(callback));
}

void RealDataLayer::AppendPhoto(const UniqueID& album, const scoped_refptr<FileList>& files) {
  registry()->GetPhotoImporter()->AppendPhoto(album, files);
}

void RealDataLayer::GetUploadInformation(UploadInformationCallback callback) {
  registry()->GetPhotoImporter()->GetUploadInformation(std::move(callback));
}

void RealDataLayer::GetAllUploadTasks(UploadTasksCallback callback) {
  registry()->GetPhotoImporter()->GetAllUploadTasks(std::move(callback));
}

void RealDataLayer::CancelPhoto(const UniqueID& album, const UniqueID& photo) {
  registry()->GetPhotoImporter()->CancelPhoto(album, photo);
}

void RealDataLayer::RetryUploadPhoto(const UniqueID& album, const UniqueID& photo) {
  registry()->GetPhotoImporter()->RetryUploadPhoto(album, photo);
}

void RealDataLayer::PauseUploads() { registry()->GetPhotoImporter()->Pause(); }

void RealDataLayer::ContinueUploads() { registry()->GetPhotoImporter()->Continue(); }

void RealDataLayer::ExportAlbum(const UniqueID& album, const FilePath& folder) {
  registry()->GetPhotoExporter()->ExportAlbum(album, folder);
}

void RealDataLayer::ExportPhotoToFile(const UniqueID& photo, const FilePath& file) {
  registry()->GetPhotoExporter()->ExportPhotoToFile(photo, file);
}

void RealDataLayer::ExportPhotosToFolder(const scoped_refptr<Protobuf::IdList>& photos,
                                         const FilePath& folder) {
  registry()->GetPhotoExporter()->ExportPhotosToFolder(photos, folder);
}

void RealDataLayer::GetExportInformation(ExportInformationCallback callback) {
  registry()->GetPhotoExporter()->GetExportInformation(std::move(callback));
}

void RealDataLayer::GetAllExportTasks(ExportTasksCallback callback) {
  registry()->GetPhotoExporter()->GetAllExportTasks(std::move(callback));
}

void RealDataLayer::CancelExportPhoto(const UniqueID& task) {
  registry()->GetPhotoExporter()->CancelExportPhoto(task);
}

void RealDataLayer::PauseExports() { registry()->GetPhotoExporter()->Pause(); }

void RealDataLayer::ContinueExports() { registry()->GetPhotoExporter()->Continue(); }

std::string RealDataLayer::GetServerPath() { return services_.context->server_path(); }

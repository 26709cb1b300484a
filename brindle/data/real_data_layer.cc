/*
 * Forwards the calls of the data-layer interface to the managers that the registry holds for
 * accounts, profiles, photos, sync, import and export. Most methods take one path: get the
 * manager, pass it through InSession, which logs when it is null, then forward the call or end it
 * there. On that path a callback still gets an answer, posted to the caller's loop, while a call
 * without a callback is dropped and a direct result is a default value. Login state, service state
 * and the server path are read without that warning, because asking for them outside a session is
 * ordinary.
 */
#include "brindle/data/real_data_layer.h"

#include <utility>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "base/string_number_conversions.h"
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
  // Holds a reference, so the configuration lives at least as long as the store that wraps it.
  explicit ConfigurationStore(const scoped_refptr<Brindle::Configuration>& configuration)
      : configuration_(configuration) {}

  // The two overloads lead to the matching ones of the configuration, and its success flag comes
  // back unchanged.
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
  // Private, so the store cannot live on the stack or be deleted directly; it goes away with its
  // last reference.
  ~ConfigurationStore() override {}

  scoped_refptr<Brindle::Configuration> configuration_;
};

// The per-user managers live in the signed-in user's session: outside one
// (before the data layer starts, after it stops, before the sign-in for the
// cache's users) the manager is null. Says so and answers it.
template <class Manager>
Manager* InSession(Manager* manager, const char* call) {
  // This only logs, so the caller must still test the result before using it. The call name serves
  // the log line alone.
  if (!manager) LOG(WARNING) << call << ": no user's session, answered as failed";
  return manager;
}

// Answers |callback| with |args|, a failure, on the caller's loop, as the
// manager would have (never within the call).
template <class... Ts, class... Args>
void AnswerFailed(base::OnceCallback<void(Ts...)> callback, Args&&... args) {
  // The arguments must follow the order of the callback's parameters, with the failure values in
  // their places. As this returns void, void methods can write it in their return statement and
  // leave in one step. FROM_HERE is expanded here, so it is the warning from InSession that tells
  // which method failed.
  CallerLoop::Current().Answer(FROM_HERE, std::move(callback), std::forward<Args>(args)...);
}

}  // namespace

// CHECK ends the process when a service is absent, so the methods below use the registry and the
// context without testing them.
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
  // Runs after the spare folder is set, so that the folder is already known to whatever
  // initialization starts. The result is handed to the caller, who has to act on a false.
  return DataManagerContext::Initialize(data_folder);
}

void RealDataLayer::Stop() { DataManagerContext::Shutdown(); }

// The four observer methods share one event notification object, and the pointer type picks the
// overload. An object that implements both observer interfaces has to be added and removed once
// for each, with the pointer converted to the wanted interface, as the call is ambiguous
// otherwise.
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

// This and the next two methods use static functions of ServiceAnswers, so they need no manager
// and work with nobody signed in.
bool RealDataLayer::NetworkDown() { return Brindle::ServiceAnswers::NetworkDown(); }

Brindle::WaitReason RealDataLayer::ServiceTrouble() { return Brindle::ServiceAnswers::Trouble(); }

// The closure can run at most once and is moved on, so a caller that wants to wait again must pass
// a new one.
void RealDataLayer::WaitForServiceAnswer(base::OnceClosure wake) {
  Brindle::ServiceAnswers::WaitForAnswer(FROM_HERE, std::move(wake));
}

// Each call makes a new store object, owned by the returned reference. The flag goes unchanged to
// Configuration::Create.
scoped_refptr<SettingsStore> RealDataLayer::CreateConfiguration(bool user) {
  return scoped_refptr<SettingsStore>(new ConfigurationStore(Brindle::Configuration::Create(user)));
}

void RealDataLayer::Login(const std::wstring& version, const std::wstring& login_id,
                          const std::wstring& account_type, const std::wstring& password,
                          bool remember, LoginCallback callback) {
  Brindle::AccountManager* account = InSession(registry()->GetAccountManager(), "Login");
  // Without a manager the login ends as a network error with a null account, so the caller gets a
  // result through the usual callback instead of waiting for one.
  if (!account)
    return AnswerFailed(std::move(callback), Brindle::AccountManager::LOGIN_STATUS_NETWORK_ERROR,
                        scoped_refptr<Protobuf::Account>());
  account->Login(version, login_id, account_type, password, remember, std::move(callback));
}

void RealDataLayer::LoginWithToken(const std::wstring& version, const std::wstring& login_id,
                                   const std::wstring& account_type, const std::string& token,
                                   bool remember, LoginCallback callback) {
  Brindle::AccountManager* account = InSession(registry()->GetAccountManager(), "LoginWithToken");
  // Answers as Login does, so callers can handle both ways of signing in with the same code.
  if (!account)
    return AnswerFailed(std::move(callback), Brindle::AccountManager::LOGIN_STATUS_NETWORK_ERROR,
                        scoped_refptr<Protobuf::Account>());
  account->LoginWithToken(version, login_id, account_type, token, remember, std::move(callback));
}

void RealDataLayer::GetLastAccount(LastAccountCallback callback) {
  Brindle::AccountManager* account = InSession(registry()->GetAccountManager(), "GetLastAccount");
  // Posted by hand and not through AnswerFailed, because this callback is not of the once-only
  // kind: it is run from a const capture, which a once callback does not allow.
  if (!account) {
    // No account is known: empty texts, as from an empty account database.
    CallerLoop::Current().Post(FROM_HERE, [callback = std::move(callback)]() {
      callback.Run(std::wstring(), std::string(), std::string());
    });
    return;
  }
  account->GetLastAccount(std::move(callback));
}

void RealDataLayer::GetCurrentAccount(int64* user_id, std::wstring* login_id,
                                      std::wstring* account_type) {
  // Skips InSession, since being signed out is an ordinary answer here and deserves no warning.
  // The results are written before the method returns, and in the signed-out branch each of the
  // three pointers may be null when the caller has no use for that value.
  Brindle::AccountManager* account = registry()->GetAccountManager();
  if (!account) {
    // Nobody is signed in.
    if (user_id) *user_id = -1;
    // Cleared so that a reused variable does not keep the name of an earlier user.
    if (login_id) login_id->clear();
    if (account_type) account_type->clear();
    return;
  }
  account->GetCurrentAccount(user_id, login_id, account_type);
}

int64 RealDataLayer::CurrentUserId() {
  // Starts at -1 so that the test below also holds when there is no account manager to fill it in.
  int64 user_id = -1;
  if (Brindle::AccountManager* account = registry()->account_manager())
    account->GetCurrentAccount(&user_id, nullptr, nullptr);
  // An id of 0 or more from the account manager wins. If it reports 42, the answer is 42; if it
  // reports -1 while the context still holds the text 42, the parse below yields 42 as well.
  if (user_id >= 0) return user_id;
  // Between a log-out and the next log-in (the session, with its account
  // manager, is gone or new) the last signed-in user's: the context keeps
  // that user's id from log-in to log-in. -1 before the first log-in.
  if (!base::StringToInt64(services_.context->user_id(), &user_id)) return -1;
  // Reached only after a full parse. On failure the parser may still have written to its output,
  // which is why that case returns a plain -1 and not the variable.
  return user_id;
}

void RealDataLayer::GetUserTasks(UserTasksCallback callback) {
  Brindle::AccountManager* account = InSession(registry()->GetAccountManager(), "GetUserTasks");
  // A null list of names stands for the failure. It is posted by hand because this callback, like
  // the one of GetLastAccount, is run from a const capture.
  if (!account) {
    CallerLoop::Current().Post(FROM_HERE, [callback = std::move(callback)]() {
      callback.Run(scoped_refptr<Brindle::UserTaskNames>());
    });
    return;
  }
  account->GetUserTasks(std::move(callback));
}

void RealDataLayer::DownloadProfileUI(const std::wstring& login_id,
                                      const std::wstring& account_type, ProfileCallback callback) {
  Brindle::ProfileManager* profile =
      InSession(registry()->GetProfileManager(), "DownloadProfileUI");
  // The callback gets false and a null user, so it must look at the flag before it touches the
  // profile.
  if (!profile) return AnswerFailed(std::move(callback), false, scoped_refptr<Protobuf::User>());
  profile->DownloadProfileUI(login_id, account_type, std::move(callback));
}

void RealDataLayer::UploadProfileUI(const Protobuf::User& profile, ProfileCallback callback) {
  Brindle::ProfileManager* manager = InSession(registry()->GetProfileManager(), "UploadProfileUI");
  if (!manager) return AnswerFailed(std::move(callback), false, scoped_refptr<Protobuf::User>());
  manager->UploadProfileUI(profile, std::move(callback));
}

void RealDataLayer::GetSpaceInfoUI(int64 owner_id, SpaceInfoCallback callback) {
  Brindle::ProfileManager* profile = InSession(registry()->GetProfileManager(), "GetSpaceInfoUI");
  // Same shape as the profile calls: false first, then a null pointer where the space figures
  // would be.
  if (!profile)
    return AnswerFailed(std::move(callback), false, scoped_refptr<Protobuf::SpaceInfo>());
  profile->GetSpaceInfoUI(owner_id, std::move(callback));
}

void RealDataLayer::UpdatePasswordUI(const std::wstring& account_type, const std::wstring& login_id,
                                     const std::wstring& old_password,
                                     const std::wstring& new_password, CodeCallback callback) {
  Brindle::ProfileManager* profile = InSession(registry()->GetProfileManager(), "UpdatePasswordUI");
  // There is no reply to take a code from, so -1 fills that place beside the false flag. The calls
  // for the verification code, the email check and the photo upload answer in the same way.
  if (!profile) return AnswerFailed(std::move(callback), false, -1);
  profile->UpdatePasswordUI(account_type, login_id, old_password, new_password,
                            std::move(callback));
}

void RealDataLayer::RequestVerifyCodeForEmailUI(const std::wstring& email, CodeCallback callback) {
  Brindle::ProfileManager* profile =
      InSession(registry()->GetProfileManager(), "RequestVerifyCodeForEmailUI");
  if (!profile) return AnswerFailed(std::move(callback), false, -1);
  profile->RequestVerifyCodeForEmailUI(email, std::move(callback));
}

void RealDataLayer::VerifyEmailUI(const std::wstring& account_type, const std::wstring& login_id,
                                  const std::wstring& email, const std::wstring& code,
                                  CodeCallback callback) {
  Brindle::ProfileManager* profile = InSession(registry()->GetProfileManager(), "VerifyEmailUI");
  // Nothing has been checked in this case, so the false does not mean that the code was wrong; the
  // -1 goes with it.
  if (!profile) return AnswerFailed(std::move(callback), false, -1);
  profile->VerifyEmailUI(account_type, login_id, email, code, std::move(callback));
}

void RealDataLayer::UploadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                                  const std::string& jpeg, CodeCallback callback) {
  Brindle::ProfileManager* profile = InSession(registry()->GetProfileManager(), "UploadPhotoUI");
  if (!profile) return AnswerFailed(std::move(callback), false, -1);
  profile->UploadPhotoUI(account_type, login_id, jpeg, std::move(callback));
}

void RealDataLayer::DownloadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                                    DownloadPhotoCallback callback) {
  Brindle::ProfileManager* profile = InSession(registry()->GetProfileManager(), "DownloadPhotoUI");
  // Three values are needed here: the flag, the code and the photo's bytes, which are left empty.
  if (!profile) return AnswerFailed(std::move(callback), false, -1, std::string());
  profile->DownloadPhotoUI(account_type, login_id, std::move(callback));
}

void RealDataLayer::SetHeadPortraitView(Brindle::HeadPortraitView* view) {
  // The view is not kept in this class. Set without a session it is dropped, and the caller has to
  // set it again once a user's session exists.
  if (Brindle::ProfileManager* profile =
          InSession(registry()->GetProfileManager(), "SetHeadPortraitView"))
    profile->SetHeadPortraitView(view);
}

void RealDataLayer::ResetHeadPortraitView(Brindle::HeadPortraitView* view) {
  // With no manager there is no view to take back, so only the warning remains.
  if (Brindle::ProfileManager* profile =
          InSession(registry()->GetProfileManager(), "ResetHeadPortraitView"))
    profile->ResetHeadPortraitView(view);
}

bool RealDataLayer::AddInviteObserver(Brindle::InviteObserver* observer) {
  // The three invite methods expect the registry to supply an invite manager: they go straight to
  // it, without InSession and without a failure answer.
  return registry()->GetInviteManager()->AddObserver(observer);
}

bool RealDataLayer::RemoveInviteObserver(Brindle::InviteObserver* observer) {
  return registry()->GetInviteManager()->RemoveObserver(observer);
}

void RealDataLayer::InviteFriendUI(Brindle::InviteID id) {
  registry()->GetInviteManager()->InviteFriendUI(id);
}

void RealDataLayer::DownloadFacePhoto(int64 user_id, FacePhotoCallback* callback) {
  // Goes past the registry to a static operation that gets the transport directly. The callback is
  // a raw pointer, and this method neither runs nor frees it.
  ContactOperation::S_DownloadFacePhoto(user_id, callback, services_.transport);
}

void RealDataLayer::GetDailyUpdates(int32 count, int64 start_time, int64 end_time,
                                    DailyUpdatesCallback callback) {
  // The count and both times are passed on unchanged, so their units and limits are those of the
  // manager.
  registry()->GetDailyUpdateManager()->GetDailyUpdates(count, start_time, end_time,
                                                       std::move(callback));
}

void RealDataLayer::StartPushMessages(PushMessageCallback message_callback,
                                      PushFailureCallback failure_callback) {
  // Starting uses the Get form of the accessor, while StopPushMessages uses the plain one, which
  // can answer null. A stop with no manager made is therefore a harmless no-op.
  registry()->GetPushMessageManager()->Start(std::move(message_callback),
                                             std::move(failure_callback));
}

void RealDataLayer::StopPushMessages() {
  // None made: nothing polls.
  if (PushMessageManager* push = registry()->push_message_manager()) push->Stop();
}

void RealDataLayer::GetAllAlbums(AlbumListCallback callback) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "GetAllAlbums");
  // A failure is a null list, which the caller can tell from an empty one. Callbacks must test the
  // pointer before reading it.
  if (!provider)
    return AnswerFailed(std::move(callback), scoped_refptr<Protobuf::CollectionList>());
  provider->GetAllAlbums(std::move(callback));
}

void RealDataLayer::GetAlbumPhotoList(const UniqueID& album, AlbumPhotoListCallback callback) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "GetAlbumPhotoList");
  // The album id comes back with the null list, so a caller with several requests under way knows
  // which one failed.
  if (!provider) return AnswerFailed(std::move(callback), album, scoped_refptr<Protobuf::IdList>());
  provider->GetAlbumPhotoList(album, std::move(callback));
}

UniqueID RealDataLayer::CreateAlbum(const std::wstring& name, CreateAlbumCallback callback) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "CreateAlbum");
  if (!provider) {
    // The caller hears of the failure twice: the default id is returned at once, and the callback
    // gets false and a null album later, because answers are posted and do not run within the
    // call.
    AnswerFailed(std::move(callback), false, scoped_refptr<Protobuf::Collection>());
    return UniqueID();
  }
  return provider->CreateAlbum(name, std::move(callback));
}

void RealDataLayer::RenameAlbum(const UniqueID& album, const std::wstring& name) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "RenameAlbum");
  // There is no callback to answer, so the edit is dropped and the warning in the log is the only
  // trace. The other album edits without a callback end in the same way, and none of them is kept
  // for a later session.
  if (!provider) return;
  provider->RenameAlbum(album, name);
}

void RealDataLayer::DeleteAlbum(const UniqueID& album) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "DeleteAlbum");
  if (!provider) return;
  provider->DeleteAlbum(album);
}

void RealDataLayer::DenySharedAlbum(const UniqueID& album) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "DenySharedAlbum");
  // The denial is not remembered, so the caller has to repeat it in a session for it to reach the
  // provider.
  if (!provider) return;
  provider->DenySharedAlbum(album);
}

void RealDataLayer::ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "ChangeAlbumFaceID");
  if (!provider) return;
  provider->ChangeAlbumFaceID(album, photo);
}

void RealDataLayer::GetAlbumShareToList(const UniqueID& album, ShareToListCallback callback) {
  Brindle::PhotoProvider* provider =
      InSession(registry()->GetPhotoProvider(), "GetAlbumShareToList");
  // Answers with the album id and a null list, as GetAlbumPhotoList does; null is not the same as
  // a list that names nobody.
  if (!provider)
    return AnswerFailed(std::move(callback), album, scoped_refptr<Protobuf::ShareToList>());
  provider->GetAlbumShareToList(album, std::move(callback));
}

void RealDataLayer::ChangeAlbumShareToList(const UniqueID& album,
                                           const scoped_refptr<Protobuf::ShareToList>& list) {
  Brindle::PhotoProvider* provider =
      InSession(registry()->GetPhotoProvider(), "ChangeAlbumShareToList");
  // Ends without a word to the caller, who should not take the return as proof that the new list
  // was stored.
  if (!provider) return;
  provider->ChangeAlbumShareToList(album, list);
}

void RealDataLayer::GetSharedAlbumShareToListFromServer(const UniqueID& album,
                                                        const std::wstring& share_path) {
  Brindle::PhotoProvider* provider =
      InSession(registry()->GetPhotoProvider(), "GetSharedAlbumShareToListFromServer");
  if (!provider) return;
  provider->GetSharedAlbumShareToListFromServer(album, share_path);
}

void RealDataLayer::DeletePhotoFromAlbum(const UniqueID& album,
                                         const scoped_refptr<Protobuf::IdList>& photos) {
  Brindle::PhotoProvider* provider =
      InSession(registry()->GetPhotoProvider(), "DeletePhotoFromAlbum");
  if (!provider) return;
  provider->DeletePhotoFromAlbum(album, photos);
}

void RealDataLayer::MovePhotos(const UniqueID& from, const UniqueID& to,
                               const scoped_refptr<Protobuf::IdList>& photos,
                               MovePhotosCallback callback) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "MovePhotos");
  // Both albums and the photo list are handed back with the false flag, so the caller can tell
  // which move failed without keeping its own record.
  if (!provider) return AnswerFailed(std::move(callback), false, from, to, photos);
  provider->MovePhotos(from, to, photos, std::move(callback));
}

PhotoFetch RealDataLayer::GetPhotos(const scoped_refptr<Protobuf::IdList>& ids,
                                    PhotosCallback callback, int priority) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "GetPhotos");
  // The null list arrives through the callback after this method has returned an empty PhotoFetch.
  // Callers therefore have a fetch object in either case, but only the callback tells them how the
  // request ended.
  if (!provider) {
    AnswerFailed(std::move(callback), scoped_refptr<Protobuf::PhotoList>());
    return PhotoFetch();
  }
  return provider->GetPhotos(ids, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhoto(const UniqueID& photo, PhotosCallback callback, int priority) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "GetPhoto");
  // Shares the callback type of GetPhotos, so a single photo also fails as a null list and not as
  // a null photo.
  if (!provider) {
    AnswerFailed(std::move(callback), scoped_refptr<Protobuf::PhotoList>());
    return PhotoFetch();
  }
  return provider->GetPhoto(photo, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoThumbnail(const UniqueID& photo, PhotoDataCallback callback,
                                            int priority) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "GetPhotoThumbnail");
  if (!provider) {
    // Data callbacks name the photo first. Null bytes mean that the thumbnail could not be had,
    // and the id tells which view was waiting for it.
    AnswerFailed(std::move(callback), photo, scoped_refptr<base::RefCountedString>());
    return PhotoFetch();
  }
  return provider->GetPhotoThumbnail(photo, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoThumbnails(const std::vector<UniqueID>& photos,
                                             ThumbnailCallback callback, int priority) {
  Brindle::PhotoProvider* provider =
      InSession(registry()->GetPhotoProvider(), "GetPhotoThumbnails");
  // The callback runs once for each id, in the order given and within one posted task: three
  // photos give three calls, an empty vector gives none. The vector is copied into the task
  // because the caller's own may be gone by the time it runs.
  if (!provider) {
    // Each thumbnail is answered, without bytes, as one that can't be had.
    CallerLoop::Current().Post(FROM_HERE, [photos, callback = std::move(callback)]() {
      for (const UniqueID& photo : photos)
        callback.Run(photo, scoped_refptr<base::RefCountedString>());
    });
    return PhotoFetch();
  }
  // The provider takes a protobuf list, so each id is turned into its byte form. Order and
  // duplicates are kept, as nothing is sorted or filtered here.
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  for (const UniqueID& photo : photos) ids->add_id(photo.ToBytes());
  return provider->GetPhotoThumbnails(ids, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoDisplay(const UniqueID& photo, PhotoDataCallback callback,
                                          int priority) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "GetPhotoDisplay");
  // Same answer as for a thumbnail: the id with null bytes, then an empty fetch.
  if (!provider) {
    AnswerFailed(std::move(callback), photo, scoped_refptr<base::RefCountedString>());
    return PhotoFetch();
  }
  return provider->GetPhotoDisplay(photo, std::move(callback), priority);
}

PhotoFetch RealDataLayer::GetPhotoOriginal(const UniqueID& photo, PhotoDataCallback callback,
                                           int priority) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "GetPhotoOriginal");
  // The callback type matches the thumbnail and display calls, so one handler can serve all three
  // sizes and see the same failure.
  if (!provider) {
    AnswerFailed(std::move(callback), photo, scoped_refptr<base::RefCountedString>());
    return PhotoFetch();
  }
  return provider->GetPhotoOriginal(photo, std::move(callback), priority);
}

void RealDataLayer::ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo) {
  Brindle::PhotoProvider* provider =
      InSession(registry()->GetPhotoProvider(), "ChangePhotoMetadata");
  // Dropped without an answer, so a caller that already shows the new metadata gets no signal that
  // it was not passed on.
  if (!provider) return;
  provider->ChangePhotoMetadata(photo);
}

bool RealDataLayer::HasTransferTasks() {
  // Asked without InSession, because a missing session is a valid state here and simply means no.
  // The null test has to come first in the expression, as it guards the call after it.
  Brindle::PhotoProvider* provider = registry()->GetPhotoProvider();
  // Without a session nothing is queued.
  return provider && provider->HasTransferTasks();
}

void RealDataLayer::StartSync() {
  // A start outside a session is not saved up: the caller has to ask again after the sign-in.
  if (Brindle::SyncManager* sync = InSession(registry()->GetSyncManager(), "StartSync"))
    sync->Start();
}

void RealDataLayer::RunWaitingSync() {
  // Needs the same session as StartSync and is likewise lost without one.
  if (Brindle::SyncManager* sync = InSession(registry()->GetSyncManager(), "RunWaitingSync"))
    sync->RunWaiting();
}

void RealDataLayer::GetAllNewContacts(ContactListCallback callback) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "GetAllNewContacts");
  // The contacts come from the photo provider, so they depend on the same session as the albums.
  // Null marks the failure.
  if (!provider) return AnswerFailed(std::move(callback), scoped_refptr<Protobuf::ContactList>());
  provider->GetAllNewContacts(std::move(callback));
}

void RealDataLayer::AddNewContact(const scoped_refptr<Protobuf::Contact>& contact,
                                  ContactCallback callback) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "AddNewContact");
  // The null contact tells the caller that nothing was added, so it should not go on using the one
  // it passed as if it were stored.
  if (!provider) return AnswerFailed(std::move(callback), scoped_refptr<Protobuf::Contact>());
  provider->AddNewContact(contact, std::move(callback));
}

void RealDataLayer::ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "ModifyNewContact");
  // Unlike AddNewContact there is no callback, so the change ends here with only the logged
  // warning.
  if (!provider) return;
  provider->ModifyNewContact(contact);
}

void RealDataLayer::DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "DeleteNewContact");
  if (!provider) return;
  provider->DeleteNewContact(contact);
}

void RealDataLayer::SearchContacts(const std::string& keyword, AccountListCallback callback) {
  Brindle::PhotoProvider* provider = InSession(registry()->GetPhotoProvider(), "SearchContacts");
  // A null list means that the search did not run, which differs from a search that found no one
  // and gives an empty list.
  if (!provider) return AnswerFailed(std::move(callback), scoped_refptr<Protobuf::AccountList>());
  provider->SearchContacts(keyword, std::move(callback));
}

void RealDataLayer::AppendPhoto(const UniqueID& album, const scoped_refptr<FileList>& files) {
  Brindle::PhotoImporter* importer = InSession(registry()->GetPhotoImporter(), "AppendPhoto");
  // The files are not queued anywhere in this case; the caller has to append them again in a
  // session.
  if (!importer) return;
  importer->AppendPhoto(album, files);
}

void RealDataLayer::GetUploadInformation(UploadInformationCallback callback) {
  Brindle::PhotoImporter* importer =
      InSession(registry()->GetPhotoImporter(), "GetUploadInformation");
  // Here the failure is a fresh, default-made object and not null, so the callback can read it
  // without a test. The scoped pointer takes the first reference, which frees the object after the
  // answer.
  if (!importer)
    return AnswerFailed(std::move(callback), make_scoped_refptr(new Brindle::UploadInformation));
  importer->GetUploadInformation(std::move(callback));
}

void RealDataLayer::GetAllUploadTasks(UploadTasksCallback callback) {
  Brindle::PhotoImporter* importer = InSession(registry()->GetPhotoImporter(), "GetAllUploadTasks");
  // An empty task list comes with a false flag, and only the flag separates this from a user who
  // has no uploads.
  if (!importer)
    return AnswerFailed(std::move(callback), make_scoped_refptr(new Protobuf::TaskList), false);
  importer->GetAllUploadTasks(std::move(callback));
}

void RealDataLayer::CancelPhoto(const UniqueID& album, const UniqueID& photo) {
  Brindle::PhotoImporter* importer = InSession(registry()->GetPhotoImporter(), "CancelPhoto");
  // An upload is named by its album and photo together, so both ids are needed to cancel or retry
  // it.
  if (!importer) return;
  importer->CancelPhoto(album, photo);
}

void RealDataLayer::RetryUploadPhoto(const UniqueID& album, const UniqueID& photo) {
  Brindle::PhotoImporter* importer = InSession(registry()->GetPhotoImporter(), "RetryUploadPhoto");
  if (!importer) return;
  importer->RetryUploadPhoto(album, photo);
}

void RealDataLayer::PauseUploads() {
  // Reaches the importer alone: exports keep their state until PauseExports is called. A pause
  // asked for outside a session is not applied to a later one.
  if (Brindle::PhotoImporter* importer = InSession(registry()->GetPhotoImporter(), "PauseUploads"))
    importer->Pause();
}

void RealDataLayer::ContinueUploads() {
  // The counterpart of PauseUploads, with the same need for a session.
  if (Brindle::PhotoImporter* importer =
          InSession(registry()->GetPhotoImporter(), "ContinueUploads"))
    importer->Continue();
}

void RealDataLayer::ExportAlbum(const UniqueID& album, const FilePath& folder) {
  Brindle::PhotoExporter* exporter = InSession(registry()->GetPhotoExporter(), "ExportAlbum");
  // Nothing is written to the folder and nobody is told, as the export calls have no callback.
  // Progress has to be asked for through GetExportInformation.
  if (!exporter) return;
  exporter->ExportAlbum(album, folder);
}

void RealDataLayer::ExportPhotoToFile(const UniqueID& photo, const FilePath& file) {
  Brindle::PhotoExporter* exporter = InSession(registry()->GetPhotoExporter(), "ExportPhotoToFile");
  // Takes the full path of one file, where ExportPhotosToFolder takes a folder for a whole list.
  if (!exporter) return;
  exporter->ExportPhotoToFile(photo, file);
}

void RealDataLayer::ExportPhotosToFolder(const scoped_refptr<Protobuf::IdList>& photos,
                                         const FilePath& folder) {
  Brindle::PhotoExporter* exporter =
      InSession(registry()->GetPhotoExporter(), "ExportPhotosToFolder");
  if (!exporter) return;
  exporter->ExportPhotosToFolder(photos, folder);
}

void RealDataLayer::GetExportInformation(ExportInformationCallback callback) {
  Brindle::PhotoExporter* exporter =
      InSession(registry()->GetPhotoExporter(), "GetExportInformation");
  // As for uploads, a default-made object is given and not null, so one display routine can handle
  // both cases.
  if (!exporter)
    return AnswerFailed(std::move(callback), make_scoped_refptr(new Brindle::ExportInformation));
  exporter->GetExportInformation(std::move(callback));
}

void RealDataLayer::GetAllExportTasks(ExportTasksCallback callback) {
  Brindle::PhotoExporter* exporter = InSession(registry()->GetPhotoExporter(), "GetAllExportTasks");
  // Mirrors GetAllUploadTasks: an empty list whose false flag tells that it is no real answer.
  if (!exporter)
    return AnswerFailed(std::move(callback), make_scoped_refptr(new Protobuf::TaskList), false);
  exporter->GetAllExportTasks(std::move(callback));
}

void RealDataLayer::CancelExportPhoto(const UniqueID& task) {
  Brindle::PhotoExporter* exporter = InSession(registry()->GetPhotoExporter(), "CancelExportPhoto");
  // An export is cancelled by the id of its task alone, unlike an upload, which takes an album and
  // a photo.
  if (!exporter) return;
  exporter->CancelExportPhoto(task);
}

void RealDataLayer::PauseExports() {
  // Pauses the exporter only and leaves uploads as they are.
  if (Brindle::PhotoExporter* exporter = InSession(registry()->GetPhotoExporter(), "PauseExports"))
    exporter->Pause();
}

void RealDataLayer::ContinueExports() {
  if (Brindle::PhotoExporter* exporter =
          InSession(registry()->GetPhotoExporter(), "ContinueExports"))
    exporter->Continue();
}

// Comes from the context and not from a manager, so it can be read with nobody signed in. The
// caller gets its own copy of the text.
std::string RealDataLayer::GetServerPath() { return services_.context->server_path(); }

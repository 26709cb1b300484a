#ifndef BRINDLE_DATA_ACCOUNT_DATA_H_
#define BRINDLE_DATA_ACCOUNT_DATA_H_

// The data layer's account area: log-in, the signed-in account, its profile,
// storage space, password, e-mail and avatar, invitations and contacts' face
// photos.
// UI thread; callbacks are taken over as DataLayer (data_layer.h) describes.

#include <string>

#include "base/basictypes.h"
#include "core/account/account_manager.h"
#include "core/account/invite_manager.h"
#include "core/account/profile_manager.h"

class FacePhotoCallback;
namespace Brindle {
class HeadPortraitView;
}

class AccountData {
 public:
  typedef Brindle::AccountManager::LoginCallback LoginCallback;
  typedef Brindle::AccountManager::LastAccountCallback LastAccountCallback;
  typedef Brindle::AccountManager::UserTasksCallback UserTasksCallback;
  typedef Brindle::ProfileManager::ProfileCallback ProfileCallback;
  typedef Brindle::ProfileManager::SpaceInfoCallback SpaceInfoCallback;
  typedef Brindle::ProfileManager::CodeCallback CodeCallback;
  typedef Brindle::ProfileManager::DownloadPhotoCallback DownloadPhotoCallback;

  virtual ~AccountData() {}

  // --- Account ---
  virtual void Login(const std::wstring& version, const std::wstring& login_id,
                     const std::wstring& account_type, const std::wstring& password, bool remember,
                     LoginCallback callback) = 0;
  virtual void LoginWithToken(const std::wstring& version, const std::wstring& login_id,
                              const std::wstring& account_type, const std::string& token,
                              bool remember, LoginCallback callback) = 0;
  // Keeps |callback| and runs it with every answer until a later call
  // replaces it (an empty one drops it); the same for GetUserTasks.
  virtual void GetLastAccount(LastAccountCallback callback) = 0;
  virtual void GetCurrentAccount(int64* user_id, std::wstring* login_id,
                                 std::wstring* account_type) = 0;
  // The signed-in user's id; -1 until a log-in succeeded; after a log-out,
  // the last signed-in user's until the next log-in.
  virtual int64 CurrentUserId() = 0;
  virtual void GetUserTasks(UserTasksCallback callback) = 0;

  // --- Profile, storage space, password, e-mail, avatar ---
  // One callback per kind of request: a new request of a kind destroys the
  // callback of that kind still waiting, unrun.
  virtual void DownloadProfileUI(const std::wstring& login_id, const std::wstring& account_type,
                                 ProfileCallback callback) = 0;
  virtual void UploadProfileUI(const Protobuf::User& profile, ProfileCallback callback) = 0;
  virtual void GetSpaceInfoUI(int64 owner_id, SpaceInfoCallback callback) = 0;
  virtual void UpdatePasswordUI(const std::wstring& account_type, const std::wstring& login_id,
                                const std::wstring& old_password, const std::wstring& new_password,
                                CodeCallback callback) = 0;
  virtual void RequestVerifyCodeForEmailUI(const std::wstring& email, CodeCallback callback) = 0;
  virtual void VerifyEmailUI(const std::wstring& account_type, const std::wstring& login_id,
                             const std::wstring& email, const std::wstring& code,
                             CodeCallback callback) = 0;
  virtual void UploadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                             const std::string& jpeg, CodeCallback callback) = 0;
  // An empty callback keeps the one waiting.
  virtual void DownloadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                               DownloadPhotoCallback callback) = 0;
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
};

// Declares every AccountData operation as an override, for a class that
// implements them all (the program's data layer and the tests' fake): an
// operation added to the class above is added here too, once for both.
#define ACCOUNT_DATA_OVERRIDES                                                                   \
  void Login(const std::wstring& version, const std::wstring& login_id,                          \
             const std::wstring& account_type, const std::wstring& password, bool remember,      \
             LoginCallback callback) override;                                                   \
  void LoginWithToken(const std::wstring& version, const std::wstring& login_id,                 \
                      const std::wstring& account_type, const std::string& token, bool remember, \
                      LoginCallback callback) override;                                          \
  void GetLastAccount(LastAccountCallback callback) override;                                    \
  void GetCurrentAccount(int64* user_id, std::wstring* login_id, std::wstring* account_type)     \
      override;                                                                                  \
  int64 CurrentUserId() override;                                                                \
  void GetUserTasks(UserTasksCallback callback) override;                                        \
  void DownloadProfileUI(const std::wstring& login_id, const std::wstring& account_type,         \
                         ProfileCallback callback) override;                                     \
  void UploadProfileUI(const Protobuf::User& profile, ProfileCallback callback) override;        \
  void GetSpaceInfoUI(int64 owner_id, SpaceInfoCallback callback) override;                      \
  void UpdatePasswordUI(const std::wstring& account_type, const std::wstring& login_id,          \
                        const std::wstring& old_password, const std::wstring& new_password,      \
                        CodeCallback callback) override;                                         \
  void RequestVerifyCodeForEmailUI(const std::wstring& email, CodeCallback callback) override;   \
  void VerifyEmailUI(const std::wstring& account_type, const std::wstring& login_id,             \
                     const std::wstring& email, const std::wstring& code, CodeCallback callback) \
      override;                                                                                  \
  void UploadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,             \
                     const std::string& jpeg, CodeCallback callback) override;                   \
  void DownloadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,           \
                       DownloadPhotoCallback callback) override;                                 \
  void SetHeadPortraitView(Brindle::HeadPortraitView* view) override;                            \
  void ResetHeadPortraitView(Brindle::HeadPortraitView* view) override;                          \
  bool AddInviteObserver(Brindle::InviteObserver* observer) override;                            \
  bool RemoveInviteObserver(Brindle::InviteObserver* observer) override;                         \
  void InviteFriendUI(Brindle::InviteID id) override;                                            \
  void DownloadFacePhoto(int64 user_id, FacePhotoCallback* callback) override;

#endif  // BRINDLE_DATA_ACCOUNT_DATA_H_

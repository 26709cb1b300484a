#ifndef CORE_ACCOUNT_PROFILE_MANAGER_H_
#define CORE_ACCOUNT_PROFILE_MANAGER_H_

#include <functional>
#include <string>

#include "base/basictypes.h"
#include "base/once_callback.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "core/account/profile_hand_backs.h"
#include "core/proto/message_ref.h"

namespace Brindle {

class HeadPortraitView;

// The signed-in user's account settings: profile, storage space, password,
// e-mail verification and avatar. The GUI calls the ...UI entry points on the
// UI thread with a one-shot callback; each call makes one request on the
// Worker thread, and the result comes back to the callback on the UI thread.
//
// One callback cell per kind of call: a new callback replaces (and destroys,
// unrun) the one still waiting; an empty callback leaves the cell as it is, so
// the waiting callback receives this call's result. A result that finds its
// cell empty is dropped.
//
// Every call is answered: a call whose request cannot be made (no Worker
// thread, no network) is answered as failed on a later turn of the UI loop.
//
// Created by the manager registry with the service's request factory, which
// its operations build their requests with, and deleted by the data-layer
// shut-down; results still on their way then are dropped.
class ProfileManager : public ProfileHandBacks {
 public:
  using ProfileCallback = base::OnceCallback<void(bool, scoped_refptr<Protobuf::User>)>;
  using SpaceInfoCallback = base::OnceCallback<void(bool, scoped_refptr<Protobuf::SpaceInfo>)>;
  // (success, the service's code: 0 accepted).
  using CodeCallback = base::OnceCallback<void(bool, int)>;
  // (success, code, image bytes).
  using DownloadPhotoCallback = base::OnceCallback<void(bool, int, std::string)>;

  explicit ProfileManager(WSWrapper* transport);
  // Destroys the callbacks still waiting, unrun.
  ~ProfileManager() override;

  static ProfileManager* GetInstance();

  // UI-thread entry points. |account_type| is the text key of the signed-in
  // account's type; it goes to the service as type or source type.
  void DownloadProfileUI(const std::wstring& login_name, const std::wstring& account_type,
                         ProfileCallback callback);
  void UploadProfileUI(const Protobuf::User& profile, ProfileCallback callback);
  void GetSpaceInfoUI(int64 owner_id, SpaceInfoCallback callback);
  // The passwords are handed to the request and not kept (nor logged).
  void UpdatePasswordUI(const std::wstring& account_type, const std::wstring& login_id,
                        const std::wstring& old_password, const std::wstring& new_password,
                        CodeCallback callback);
  void RequestVerifyCodeForEmailUI(const std::wstring& email, CodeCallback callback);
  void VerifyEmailUI(const std::wstring& account_type, const std::wstring& login_id,
                     const std::wstring& email, const std::wstring& code, CodeCallback callback);
  void UploadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                     const std::string& image, CodeCallback callback);
  // The signed-in user's own avatar; the two texts are not sent. |callback|
  // may be empty (the top bar relies on SetAvatarImage alone).
  void DownloadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                       DownloadPhotoCallback callback);

  // ProfileHandBacks (Worker thread): post the UI completion.
  void OnDownloadProfileWork(bool success, scoped_refptr<Protobuf::User> user) override;
  void OnUploadProfileWork(bool success, scoped_refptr<Protobuf::User> user) override;
  void OnGetSpaceInfoWork(bool success, scoped_refptr<Protobuf::SpaceInfo> info) override;
  void OnUpdatePasswordWork(bool success, int code) override;
  void OnRequestVerifyCodeForEmailWork(bool success, int code) override;
  void OnVerifyEmailWork(bool success, int code) override;
  void OnUploadPhotoWork(bool success, int code, const std::string& image) override;
  void OnDownloadPhotoWork(bool success, int code, const std::string& image) override;

  // The view that shows the signed-in user's avatar (not owned), UI thread.
  void SetHeadPortraitView(HeadPortraitView* view);
  void ResetHeadPortraitView();
  // Forgets |view| only when it is the one registered.
  void ResetHeadPortraitView(HeadPortraitView* view);
  HeadPortraitView* head_portrait_view() const { return m_headPortraitView; }

 private:
  // What each operation the manager starts is built with: the manager
  // itself and the request factory.
  ProfileOperationParts OperationParts();

  // UI completions.
  void RunDownloadProfileCallback(bool success, scoped_refptr<Protobuf::User> user);
  void RunUploadProfileCallback(bool success, scoped_refptr<Protobuf::User> user);
  void RunGetSpaceInfoCallback(bool success, scoped_refptr<Protobuf::SpaceInfo> info);
  void RunUpdatePasswordCallback(bool success, int code);
  void RunRequestVerifyCodeForEmailCallback(bool success, int code);
  void RunVerifyEmailCallback(bool success, int code);
  void RunUploadPhotoCallback(bool success, int code, const std::string& image);
  void RunDownloadPhotoCallback(bool success, int code, const std::string& image);

  WSWrapper* const m_transport;
  // The callback cells; empty when none waits.
  ProfileCallback m_downloadProfileCallback;
  ProfileCallback m_uploadProfileCallback;
  SpaceInfoCallback m_spaceInfoCallback;
  CodeCallback m_updatePasswordCallback;
  CodeCallback m_emailCodeCallback;
  CodeCallback m_verifyEmailCallback;
  CodeCallback m_uploadPhotoCallback;
  DownloadPhotoCallback m_downloadPhotoCallback;
  HeadPortraitView* m_headPortraitView;
  std::string m_lastUploadedPhoto;
  // Hand-backs reach the manager on the UI thread only while it lives.
  base::WeakPtrFactory<ProfileManager> m_weakFactory;

  DISALLOW_COPY_AND_ASSIGN(ProfileManager);
};

}  // namespace Brindle

#endif  // CORE_ACCOUNT_PROFILE_MANAGER_H_

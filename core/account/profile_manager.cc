/*
 * Runs profile, password, e-mail and photo requests for the UI and brings each result back to a
 * callback. A call stores its callback in the cell for its kind and posts an operation to the
 * Worker thread; the operation answers through the matching hand-back, which posts a completion to
 * the UI thread, and that empties the cell and runs the callback. A request that cannot be posted
 * takes the same way back as a failure. There is one cell per kind, not per call, so results are
 * not matched to the call that asked for them. Photo completions also update the head portrait
 * view, if one is set.
 */
#include "core/account/profile_manager.h"

#include <memory>
#include <utility>

#include <openssl/crypto.h>

#include "base/once_closure.h"
#include "base/weak_ptr.h"
#include "core/account/config_operation.h"
#include "core/account/head_portrait_view.h"
#include "core/account/profile_operation.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/instance_slot.h"

namespace Brindle {

namespace {

// The line is a fixed 0, so the function name is what tells one post from another.
tracked_objects::Location Here(const char* function) {
  return tracked_objects::Location(function, "ProfileManager", 0);
}

// Puts |callback| in |*cell|, destroying the callback waiting there unrun,
// unless |callback| is empty.
template <class Callback>
void StoreCallback(Callback* cell, Callback callback) {
  // An empty callback leaves the earlier one waiting. If call A passes a callback and call B of
  // the same kind passes none, A's callback takes whichever result arrives first, and the other
  // result is dropped.
  if (!callback) return;
  *cell = std::move(callback);
}

// Runs the callback of |*cell| once; an empty cell drops the result. The
// cell is emptied first, so the callback may start the next call of its
// kind.
template <class Callback, class... Args>
void RunCallback(Callback* cell, const Args&... args) {
  // The callback runs from this local, and the cell is not touched afterwards, because the
  // callback may delete the manager that holds the cell.
  Callback callback = std::move(*cell);
  std::move(callback).Run(args...);
}

// The passwords of a password change, wiped from memory once the request is
// built.
struct PasswordChange {
  std::wstring account_type;
  std::wstring login_id;
  std::wstring old_password;
  std::wstring new_password;

  // Covers a task that is dropped without running. After a normal run the strings are already
  // empty, and Wipe has nothing left to do.
  ~PasswordChange() {
    Wipe(&old_password);
    Wipe(&new_password);
  }
  static void Wipe(std::wstring* text) {
    // clear() alone only resets the length and leaves the characters in the buffer, and a plain
    // memset there could be optimized away. The size is in bytes: 8 characters of a 4-byte wchar_t
    // make 32.
    if (!text->empty()) OPENSSL_cleanse(text->data(), text->size() * sizeof(wchar_t));
    text->clear();
  }
};

}  // namespace

ProfileManager::ProfileManager(WSWrapper* transport)
    : m_transport(transport), m_headPortraitView(nullptr), m_weakFactory(this) {}

ProfileManager::~ProfileManager() {}

// Operations get a bare pointer to this manager, not a weak one, so they depend on the lifetime
// rule stated at ProfileOperationParts.
ProfileOperationParts ProfileManager::OperationParts() {
  ProfileOperationParts parts;
  parts.manager = this;
  parts.transport = m_transport;
  return parts;
}

void ProfileManager::DownloadProfileUI(const std::wstring& login_name,
                                       const std::wstring& account_type, ProfileCallback callback) {
  // Put in place before the post, so the callback is waiting before any answer can be produced, by
  // the Worker thread or by the failure path below.
  StoreCallback(&m_downloadProfileCallback, std::move(callback));
  // A download has nothing to send, so the operation gets an empty profile; the login name and
  // account type travel in the task instead.
  scoped_refptr<ProfileOperation> operation(
      new ProfileOperation(ProfileOperation::DOWNLOAD_PROFILE, Protobuf::User(), OperationParts()));
  // False means the task will not run. The failure then goes through the hand-back the operation
  // would have used, so the callback runs on a later UI turn and not inside this call. The task's
  // reference keeps the operation alive until it has run. The other requests below follow the same
  // pattern.
  if (!BrindleThread::PostTask(BrindleThread::WORKER,
                               Here("Brindle::ProfileManager::DownloadProfileUI"),
                               [operation, login_name, account_type] {
                                 operation->DownloadProfile(login_name, account_type);
                               }))
    OnDownloadProfileWork(false, nullptr);
}

// The profile travels inside the operation, so the task needs to capture nothing else.
void ProfileManager::UploadProfileUI(const Protobuf::User& profile, ProfileCallback callback) {
  StoreCallback(&m_uploadProfileCallback, std::move(callback));
  scoped_refptr<ProfileOperation> operation(
      new ProfileOperation(ProfileOperation::UPLOAD_PROFILE, profile, OperationParts()));
  if (!BrindleThread::PostTask(BrindleThread::WORKER,
                               Here("Brindle::ProfileManager::UploadProfileUI"),
                               [operation] { operation->UploadProfile(); }))
    OnUploadProfileWork(false, nullptr);
}

// When the request cannot be posted, the callback gets a null info, so it must look at the success
// flag before using it.
void ProfileManager::GetSpaceInfoUI(int64 owner_id, SpaceInfoCallback callback) {
  StoreCallback(&m_spaceInfoCallback, std::move(callback));
  scoped_refptr<ConfigOperation> operation(
      new ConfigOperation(ConfigOperation::SPACE_INFO, OperationParts()));
  if (!BrindleThread::PostTask(BrindleThread::WORKER,
                               Here("Brindle::ProfileManager::GetSpaceInfoUI"),
                               [operation, owner_id] { operation->GetSpaceInfo(owner_id); }))
    OnGetSpaceInfoWork(false, nullptr);
}

// A request that could not be posted is reported as success false with code 0, so the code means
// nothing by itself: callbacks must test the success flag first. The same holds for the other
// callbacks that get a code.
void ProfileManager::UpdatePasswordUI(const std::wstring& account_type,
                                      const std::wstring& login_id,
                                      const std::wstring& old_password,
                                      const std::wstring& new_password, CodeCallback callback) {
  StoreCallback(&m_updatePasswordCallback, std::move(callback));
  scoped_refptr<ConfigOperation> operation(
      new ConfigOperation(ConfigOperation::UPDATE_PASSWORD, OperationParts()));
  // Shared, so that every copy of the task refers to the same strings and one wipe reaches them
  // all; strings captured directly would be duplicated with each copy of the task. If the post
  // fails, the last holder's release runs the destructor, which wipes them.
  auto change = std::make_shared<PasswordChange>();
  change->account_type = account_type;
  change->login_id = login_id;
  change->old_password = old_password;
  change->new_password = new_password;
  // The task owns the only copies; they are wiped when it has run or is
  // dropped.
  if (!BrindleThread::PostTask(
          BrindleThread::WORKER, Here("Brindle::ProfileManager::UpdatePasswordUI"),
          [operation, change]() {
            operation->UpdatePassword(change->account_type, change->login_id, change->old_password,
                                      change->new_password);
            // Wiped as soon as the operation has taken what it needs, instead of when the last
            // holder of the task lets go.
            PasswordChange::Wipe(&change->old_password);
            PasswordChange::Wipe(&change->new_password);
          }))
    OnUpdatePasswordWork(false, 0);
}

// The address is captured by value: the reference belongs to the caller and need not last until
// the Worker thread runs the task.
void ProfileManager::RequestVerifyCodeForEmailUI(const std::wstring& email, CodeCallback callback) {
  StoreCallback(&m_emailCodeCallback, std::move(callback));
  scoped_refptr<ConfigOperation> operation(
      new ConfigOperation(ConfigOperation::VERIFY_CODE_FOR_EMAIL, OperationParts()));
  if (!BrindleThread::PostTask(BrindleThread::WORKER,
                               Here("Brindle::ProfileManager::RequestVerifyCodeForEmailUI"),
                               [operation, email] { operation->RequestVerifyCodeForEmail(email); }))
    OnRequestVerifyCodeForEmailWork(false, 0);
}

// The account, the address and the code are all captured by value, for the same reason as in
// RequestVerifyCodeForEmailUI.
void ProfileManager::VerifyEmailUI(const std::wstring& account_type, const std::wstring& login_id,
                                   const std::wstring& email, const std::wstring& code,
                                   CodeCallback callback) {
  StoreCallback(&m_verifyEmailCallback, std::move(callback));
  scoped_refptr<ConfigOperation> operation(
      new ConfigOperation(ConfigOperation::VERIFY_EMAIL, OperationParts()));
  if (!BrindleThread::PostTask(BrindleThread::WORKER,
                               Here("Brindle::ProfileManager::VerifyEmailUI"),
                               [operation, account_type, login_id, email, code] {
                                 operation->VerifyEmail(account_type, login_id, email, code);
                               }))
    OnVerifyEmailWork(false, 0);
}

// The image goes both into the task and, through the hand-back, to the completion, so the view can
// be given the very bytes of this upload.
void ProfileManager::UploadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                                   const std::string& image, CodeCallback callback) {
  StoreCallback(&m_uploadPhotoCallback, std::move(callback));
  scoped_refptr<ConfigOperation> operation(
      new ConfigOperation(ConfigOperation::UPLOAD_PHOTO, OperationParts()));
  if (!BrindleThread::PostTask(BrindleThread::WORKER,
                               Here("Brindle::ProfileManager::UploadPhotoUI"),
                               [operation, account_type, login_id, image] {
                                 operation->UploadPhoto(account_type, login_id, image);
                               }))
    OnUploadPhotoWork(false, 0, image);
  m_lastUploadedPhoto = image;
}

void ProfileManager::DownloadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                                     DownloadPhotoCallback callback) {
  StoreCallback(&m_downloadPhotoCallback, std::move(callback));
  scoped_refptr<ConfigOperation> operation(
      new ConfigOperation(ConfigOperation::DOWNLOAD_PHOTO, OperationParts()));
  if (!BrindleThread::PostTask(BrindleThread::WORKER,
                               Here("Brindle::ProfileManager::DownloadPhotoUI"),
                               [operation, account_type, login_id] {
                                 operation->DownloadPhoto(account_type, login_id);
                               }))
    OnDownloadPhotoWork(false, 0, std::string());
}

// Runs on the Worker thread when an operation answers, and on the caller's thread when the post
// failed. The weak binding drops the completion if the manager is gone by the time the UI thread
// reaches it. The result of the post is ignored: with no UI thread left there is nobody to tell.
// The other hand-backs work the same way.
void ProfileManager::OnDownloadProfileWork(bool success, scoped_refptr<Protobuf::User> user) {
  BrindleThread::PostTask(
      BrindleThread::UI, Here("Brindle::ProfileManager::OnDownloadProfileWork"),
      base::BindWeak(m_weakFactory.GetWeakPtr(), &ProfileManager::RunDownloadProfileCallback,
                     success, user));
}

void ProfileManager::OnUploadProfileWork(bool success, scoped_refptr<Protobuf::User> user) {
  BrindleThread::PostTask(BrindleThread::UI, Here("Brindle::ProfileManager::OnUploadProfileWork"),
                          base::BindWeak(m_weakFactory.GetWeakPtr(),
                                         &ProfileManager::RunUploadProfileCallback, success, user));
}

void ProfileManager::OnGetSpaceInfoWork(bool success, scoped_refptr<Protobuf::SpaceInfo> info) {
  BrindleThread::PostTask(BrindleThread::UI, Here("Brindle::ProfileManager::OnGetSpaceInfoWork"),
                          base::BindWeak(m_weakFactory.GetWeakPtr(),
                                         &ProfileManager::RunGetSpaceInfoCallback, success, info));
}

// Success and code are passed on as two separate values, unchanged; no reading of the code takes
// place here.
void ProfileManager::OnUpdatePasswordWork(bool success, int code) {
  BrindleThread::PostTask(
      BrindleThread::UI, Here("Brindle::ProfileManager::OnUpdatePasswordWork"),
      base::BindWeak(m_weakFactory.GetWeakPtr(), &ProfileManager::RunUpdatePasswordCallback,
                     success, code));
}

void ProfileManager::OnRequestVerifyCodeForEmailWork(bool success, int code) {
  BrindleThread::PostTask(
      BrindleThread::UI, Here("Brindle::ProfileManager::OnRequestVerifyCodeForEmailWork"),
      base::BindWeak(m_weakFactory.GetWeakPtr(),
                     &ProfileManager::RunRequestVerifyCodeForEmailCallback, success, code));
}

void ProfileManager::OnVerifyEmailWork(bool success, int code) {
  BrindleThread::PostTask(BrindleThread::UI, Here("Brindle::ProfileManager::OnVerifyEmailWork"),
                          base::BindWeak(m_weakFactory.GetWeakPtr(),
                                         &ProfileManager::RunVerifyEmailCallback, success, code));
}

void ProfileManager::OnUploadPhotoWork(bool success, int code, const std::string& image) {
  BrindleThread::PostTask(
      BrindleThread::UI, Here("Brindle::ProfileManager::OnUploadPhotoWork"),
      base::BindWeak(m_weakFactory.GetWeakPtr(), &ProfileManager::RunUploadPhotoCallback, success,
                     code, image));
}

void ProfileManager::OnDownloadPhotoWork(bool success, int code, const std::string& image) {
  BrindleThread::PostTask(
      BrindleThread::UI, Here("Brindle::ProfileManager::OnDownloadPhotoWork"),
      base::BindWeak(m_weakFactory.GetWeakPtr(), &ProfileManager::RunDownloadPhotoCallback, success,
                     code, image));
}

// The completions empty the cells on the UI thread without a lock, so the request methods that
// fill them must be called on that thread too.
void ProfileManager::RunDownloadProfileCallback(bool success, scoped_refptr<Protobuf::User> user) {
  RunCallback(&m_downloadProfileCallback, success, user);
}

void ProfileManager::RunUploadProfileCallback(bool success, scoped_refptr<Protobuf::User> user) {
  RunCallback(&m_uploadProfileCallback, success, user);
}

void ProfileManager::RunGetSpaceInfoCallback(bool success,
                                             scoped_refptr<Protobuf::SpaceInfo> info) {
  RunCallback(&m_spaceInfoCallback, success, info);
}

void ProfileManager::RunUpdatePasswordCallback(bool success, int code) {
  RunCallback(&m_updatePasswordCallback, success, code);
}

void ProfileManager::RunRequestVerifyCodeForEmailCallback(bool success, int code) {
  RunCallback(&m_emailCodeCallback, success, code);
}

void ProfileManager::RunVerifyEmailCallback(bool success, int code) {
  RunCallback(&m_verifyEmailCallback, success, code);
}

// The callback gets every outcome, but the avatar changes only when the request succeeded and the
// code is 0: success with code 5 reaches the callback and leaves the picture as it was.
void ProfileManager::RunUploadPhotoCallback(bool success, int code, const std::string& image) {
  // Taken before the callback runs, because the callback may delete this manager; after that even
  // reading m_headPortraitView would touch freed memory.
  base::WeakPtr<ProfileManager> alive = m_weakFactory.GetWeakPtr();
  RunCallback(&m_uploadPhotoCallback, success, code);
  if (!alive) return;  // the callback logged out
  // The image this upload sent: with two uploads out, a later one may yet
  // be refused.
  if (m_headPortraitView && success && code == 0) m_headPortraitView->SetAvatarImage(image);
}

void ProfileManager::RunDownloadPhotoCallback(bool success, int code, const std::string& image) {
  // The same guard as in RunUploadPhotoCallback: the callback goes first, and the members are used
  // only if the manager survived it.
  base::WeakPtr<ProfileManager> alive = m_weakFactory.GetWeakPtr();
  RunCallback(&m_downloadPhotoCallback, success, code, image);
  if (!alive) return;
  if (m_headPortraitView) m_headPortraitView->SetAvatarImage(image);
}

// The view is not owned. It must be reset before it is destroyed, or a later photo completion
// would call into a dead object.
void ProfileManager::SetHeadPortraitView(HeadPortraitView* view) { m_headPortraitView = view; }

// Clears whichever view is set; the overload below is for a view that may already have been
// replaced.
void ProfileManager::ResetHeadPortraitView() { m_headPortraitView = nullptr; }

// Lets a view withdraw only itself: if A was set and then B, a late reset by A leaves B in place.
void ProfileManager::ResetHeadPortraitView(HeadPortraitView* view) {
  if (m_headPortraitView == view) m_headPortraitView = nullptr;
}

// static
ProfileManager* ProfileManager::GetInstance() { return InstanceSlot<ProfileManager>::Get(); }

}  // namespace Brindle

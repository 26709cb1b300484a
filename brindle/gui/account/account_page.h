#ifndef BRINDLE_GUI_ACCOUNT_ACCOUNT_PAGE_H_
#define BRINDLE_GUI_ACCOUNT_ACCOUNT_PAGE_H_

// The base of the four account pages: the profile copy, the child widgets
// every page has, the result operations and the background.

#include <string>

#include <QWidget>

#include "base/basictypes.h"
#include "base/once_callback.h"
#include "base/weak_ptr.h"
#include "brindle/data/ask_again.h"
#include "brindle/gui/account/account_info.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/themes/page_styles.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/message_ref.h"

class AvatarEditView;
class BackHomeHeaderView;
class SpaceInfoView;
class TipBubbleHost;

namespace Protobuf {
class SpaceInfo;
class User;
}  // namespace Protobuf

// Commands of AccountPage::OnCommand.
enum AccountPageCommand {
  ACCOUNT_SHOW_PASSWORD_DIALOG = 0,
  ACCOUNT_SHOW_EMAIL_DIALOG = 1,
  ACCOUNT_HIDE_ALL = 2,
  ACCOUNT_SHOW_MAIN_VIEW = 3,
  ACCOUNT_CHANGE_AVATAR = 5,
  ACCOUNT_GO_HOME = 6,
};

// Commands of AccountPage::OnDialogCommand.
enum AccountDialogCommand {
  ACCOUNT_SAVE_PHONE_PROFILE = 0,
  ACCOUNT_SAVE_PROFILE = 1,
  ACCOUNT_CHANGE_PASSWORD = 4,
  ACCOUNT_REQUEST_EMAIL_CODE = 5,
  ACCOUNT_VERIFY_EMAIL = 6,
};

class AccountPage;

// The size and JPEG quality of an uploaded avatar.
inline constexpr int kAvatarSize = 100;
inline constexpr int kAvatarJpegQuality = 93;

// The page's side of its requests: every callback handed to the data layer
// holds a weak pointer from here. Clear() (first thing in a page's
// destructor) drops every result still to come.
class AccountPageHandle {
 public:
  explicit AccountPageHandle(AccountPage* page) : factory_(page) {}

  base::WeakPtr<AccountPage> page() const { return factory_.GetWeakPtr(); }
  void Clear() { factory_.InvalidateWeakPtrs(); }

 private:
  base::WeakPtrFactory<AccountPage> factory_;

  DISALLOW_COPY_AND_ASSIGN(AccountPageHandle);
};

// A one-shot callback that runs `operation` on the page while its handle
// holds it, and drops the results otherwise.
template <typename... Args>
base::OnceCallback<void(Args...)> AccountPageCallback(const AccountPageHandle& handle,
                                                      void (AccountPage::*operation)(Args...)) {
  return base::BindWeak(handle.page(), operation);
}

// A profile or avatar download that failed is asked again (AskAgain): after
// a growing pause, kDownloadRetries times while the service answers, and
// whenever it failed for the network, once the network is back; so a form
// left empty by an outage fills itself when the service answers again.
class AccountPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDownloadRetries = 3;

  ~AccountPage() override;

  // Commands from the form and the dialogs.
  virtual void OnDialogCommand(AccountDialogCommand command) = 0;
  // Commands from the form, the avatar view and the page itself.
  virtual void OnCommand(AccountPageCommand command) = 0;

  // Results of the page's requests.
  virtual void OnProfileDownloaded(bool ok, scoped_refptr<Protobuf::User> user) = 0;
  virtual void OnSpaceInfoLoaded(bool ok, scoped_refptr<Protobuf::SpaceInfo> info) = 0;
  virtual void OnProfileUploaded(bool ok, scoped_refptr<Protobuf::User> user) = 0;
  virtual void OnPasswordUpdated(bool ok, int code) = 0;
  virtual void OnEmailCodeRequested(bool ok, int code) = 0;
  virtual void OnEmailVerified(bool ok, int code) = 0;
  // The avatar results, the same on every page that has them.
  virtual void OnPhotoUploaded(bool ok, int code);
  virtual void OnPhotoDownloaded(bool ok, int code, std::string bytes);

  const AccountInfo& account_info() const { return info_; }
  // What the page was made from; its views take what they need from it.
  const PageContext& context() const { return context_; }
  BackHomeHeaderView* header() const { return header_; }
  SpaceInfoView* space_view() const { return space_view_; }
  AvatarEditView* avatar_view() const { return avatar_view_; }
  TipBubbleHost* tip_host() const { return tip_host_; }
  // When the profile and the avatar are asked for again.
  const AskAgain& profile_again() const { return profile_again_; }
  const AskAgain& avatar_again() const { return avatar_again_; }

  // Makes the tip host visible and shows `text` as a tip of `kind`.
  void ShowTip(const QString& text, int kind);

 protected:
  // Reads the current account into the profile copy.
  explicit AccountPage(const PageContext& context, QWidget* parent = nullptr);

  // Builds the child views; called by the page's constructor.
  virtual void CreateChildren() = 0;
  // Makes the header, the tip host (5000 ms bubble), the space view and the
  // avatar view, in that order (later children paint above); the pages add
  // their own after them.
  void CreateCommonChildren();

  // Places the header band across the top, the tip host at the page's tip
  // place, the avatar view at the left below the header, `form` right of
  // the avatar and the space view below the form, as kAccountPageStyle and
  // `place` give them: header (0, 0, W, 32), avatar (10, 32, 170, H - 42),
  // form (180, 32, W - 190, form height), space (180, space y, W - 190,
  // H - space y - 10).
  void LayOutCommonChildren(const AccountFormPlace& place, QWidget* form);

  // Tiles the page background and paints the header band.
  void paintEvent(QPaintEvent* event) override;

  AccountInfo* mutable_info() { return &info_; }
  // The account-type key of the page's kind.
  std::wstring TypeKey() const;
  // The Korvex account domain, the deployment's setting (through the
  // shell's commands).
  std::wstring KorvexDomain() const;

  // What every page's results are bound to. A page clears it first thing in
  // its destructor.
  const AccountPageHandle& handle() const { return handle_; }
  void ClearHandle() { handle_.Clear(); }

  // Requests shared by the pages; each replaces a request of its kind still
  // waiting.
  void DownloadProfile();
  // A profile download's outcome: a failure tips and asks again later.
  void ProfileDownloadFailed();
  void ProfileDownloaded() { profile_again_.Reset(); }
  // Disables the avatar link until the answer.
  void DownloadAvatar();
  void UploadAvatar(const std::string& jpeg);
  // Lets the user pick a JPEG or PNG file, makes a 100x100 JPEG of it and
  // uploads it; every failure tips and enables the link again. A file that
  // is no image tips `bad_format_tip`.
  void ChangeAvatar(int bad_format_tip = IDS_AVATAR_BAD_FORMAT);
  // An avatar download's result; errors tip only with `tip_errors`.
  void ApplyPhotoDownload(bool ok, int code, const std::string& bytes, bool tip_errors);

 private:
  void FailAvatarChange(int tip);

  const PageContext context_;
  BackHomeHeaderView* header_ = nullptr;
  SpaceInfoView* space_view_ = nullptr;
  AvatarEditView* avatar_view_ = nullptr;
  TipBubbleHost* tip_host_ = nullptr;
  AccountInfo info_;
  // The JPEG being uploaded.
  std::string pending_avatar_;
  AskAgain profile_again_;
  AskAgain avatar_again_;
  AccountPageHandle handle_{this};

  DISALLOW_COPY_AND_ASSIGN(AccountPage);
};

#endif  // BRINDLE_GUI_ACCOUNT_ACCOUNT_PAGE_H_

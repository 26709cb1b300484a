#ifndef BRINDLE_GUI_ACCOUNT_PHONE_ACCOUNT_PAGE_H_
#define BRINDLE_GUI_ACCOUNT_PHONE_ACCOUNT_PAGE_H_

#include "base/basictypes.h"
#include "brindle/gui/account/own_account_page.h"

class VerifyEmailDialog;

// The account page of an own account whose login id is a mobile number: its
// form shows the e-mail address, which the verify-e-mail dialog attaches.
class PhoneAccountPage : public OwnAccountPage {
  Q_OBJECT

 public:
  explicit PhoneAccountPage(const PageContext& context);
  ~PhoneAccountPage() override;

  // AppPage: "MainView" brings the main view back (tip host hidden);
  // "VerifyEmail" shows the verify-e-mail dialog, at once when the profile
  // is here, else as soon as it arrives.
  void SetParams(const NavigationParams* params) override;

  // AccountPage:
  void OnDialogCommand(AccountDialogCommand command) override;
  void OnCommand(AccountPageCommand command) override;
  void OnProfileDownloaded(bool ok, scoped_refptr<Protobuf::User> user) override;
  void OnEmailCodeRequested(bool ok, int code) override;
  void OnEmailVerified(bool ok, int code) override;
  void OnPhotoDownloaded(bool ok, int code, std::string bytes) override;

  // Asks for profile and avatar and hands the account to the dialogs.
  virtual void LoadAccount();

  PhoneAccountContentView* form() const { return form_; }
  VerifyEmailDialog* email_dialog() const { return email_dialog_; }
  bool profile_loaded() const { return profile_loaded_; }
  bool dialog_wanted() const { return dialog_wanted_; }
  bool dialog_shown() const { return dialog_shown_; }

 protected:
  void CreateChildren() override;
  void Layout() override;
  void ShowMainView(bool tip_visible) override;
  void ShowPasswordDialog() override;
  void HideAll() override;

 private:
  void ShowEmailDialog();
  void RequestEmailCode();
  void VerifyEmail();

  PhoneAccountContentView* form_ = nullptr;
  VerifyEmailDialog* email_dialog_ = nullptr;
  bool profile_loaded_ = false;
  bool dialog_wanted_ = false;
  bool dialog_shown_ = false;

  DISALLOW_COPY_AND_ASSIGN(PhoneAccountPage);
};

#endif  // BRINDLE_GUI_ACCOUNT_PHONE_ACCOUNT_PAGE_H_

/*
 * Completes the own-account page for accounts whose contact is a mobile number, by creating the
 * form, starting the downloads and passing commands on to the shared save, password and view
 * methods.
 */
#include "brindle/gui/account/email_account_page.h"

#include "brindle/gui/account/change_password_dialog.h"
#include "brindle/gui/frame/navigation_params.h"

namespace {
const char kMainViewCommand[] = "MainView";
const char kVerifyPhoneCommand[] = "VerifyPhone";
}  // namespace

EmailAccountPage::EmailAccountPage(const PageContext& context)
    : OwnAccountPage(context, CONTACT_MOBILE) {
  // The children come first: the download answers fill the form, and password_dialog() is null
  // until CreateOwnChildren has run.
  CreateChildren();
  DownloadProfile();
  DownloadAvatar();
  password_dialog()->SetAccount(account_info().kind, account_info().login_id);
}

EmailAccountPage::~EmailAccountPage() { ClearHandle(); }

void EmailAccountPage::CreateChildren() {
  form_ = new EmailAccountContentView(*context().theme(), this, this);
  CreateOwnChildren(form_);
}

void EmailAccountPage::Layout() { LayOutChildren(kAccountPageStyle.email_page); }

void EmailAccountPage::SetParams(const NavigationParams* params) {
  // Null parameters and unknown commands leave the page as it is.
  if (!params) return;
  if (params->IsCommand(kMainViewCommand))
    ShowMainView(false);
  else if (params->IsCommand(kVerifyPhoneCommand))
    OpenVerifyMobilePage(context().commands(), account_info().login_id, false);
}

// The result is dropped, so commands that the shared handler does not know have no effect here.
void EmailAccountPage::OnCommand(AccountPageCommand command) { HandleCommonCommand(command); }

void EmailAccountPage::OnDialogCommand(AccountDialogCommand command) {
  if (command == ACCOUNT_SAVE_PROFILE)
    SaveProfile();
  else if (command == ACCOUNT_CHANGE_PASSWORD)
    ChangePassword();
}

void EmailAccountPage::OnEmailCodeRequested(bool ok, int code) {}

void EmailAccountPage::OnEmailVerified(bool ok, int code) {}

/*
 * Runs the account page of a phone-number login and coordinates its form with an overlaid e-mail
 * verification dialog. The constructor creates the children and then loads the account. The dialog
 * reports button presses through OnDialogCommand, the page sends the matching request to the data
 * layer, and the answer comes back through a callback that passes it to the dialog. A successful
 * verification also updates the form and the account info. Three flags record whether the profile
 * is here, whether the dialog was asked for, and whether it is showing.
 */
#include "brindle/gui/account/phone_account_page.h"

#include "brindle/data/data_layer.h"
#include "brindle/data/space_info_model.h"
#include "brindle/gui/account/change_password_dialog.h"
#include "brindle/gui/account/verify_email_dialog.h"
#include "brindle/gui/frame/navigation_params.h"

namespace {
const char kMainViewCommand[] = "MainView";
const char kVerifyEmailCommand[] = "VerifyEmail";
}  // namespace

PhoneAccountPage::PhoneAccountPage(const PageContext& context)
    : OwnAccountPage(context, CONTACT_EMAIL) {
  // LoadAccount uses both dialogs, so the children have to be created first.
  CreateChildren();
  LoadAccount();
}

PhoneAccountPage::~PhoneAccountPage() { ClearHandle(); }

void PhoneAccountPage::LoadAccount() {
  DownloadProfile();
  DownloadAvatar();
  // Besides naming the account, SetAccount on the e-mail dialog puts it in its done or idle state
  // and locks its input when the address is already verified.
  password_dialog()->SetAccount(account_info().kind, account_info().login_id);
  email_dialog_->SetAccount(account_info().kind, account_info().login_id,
                            account_info().email_verified);
}

void PhoneAccountPage::CreateChildren() {
  form_ = new PhoneAccountContentView(*context().theme(), this, this);
  CreateOwnChildren(form_);
  email_dialog_ = new VerifyEmailDialog(this, this);
  email_dialog_->hide();
}

void PhoneAccountPage::Layout() {
  LayOutChildren(kAccountPageStyle.phone_page);
  // The dialog covers the whole page, so it is resized along with it even while hidden.
  email_dialog_->setGeometry(0, 0, width(), height());
}

void PhoneAccountPage::SetParams(const NavigationParams* params) {
  if (!params) return;
  if (params->IsCommand(kMainViewCommand)) {
    ShowMainView(false);
  } else if (params->IsCommand(kVerifyEmailCommand)) {
    // Without a profile the wish is only noted; OnProfileDownloaded acts on it.
    if (profile_loaded_)
      ShowEmailDialog();
    else
      dialog_wanted_ = true;
  }
}

void PhoneAccountPage::ShowMainView(bool tip_visible) {
  OwnAccountPage::ShowMainView(tip_visible);
  email_dialog_->hide();
  dialog_shown_ = false;
  // Derives the row's state from its present one and the dialog's state, so leaving the dialog
  // carries its outcome over to the form.
  form_->SetContactRowState(
      EmailRowStateAfterDialog(form_->contact_row_state(), email_dialog_->GetState()));
}

void PhoneAccountPage::ShowPasswordDialog() {
  OwnAccountPage::ShowPasswordDialog();
  email_dialog_->hide();
  dialog_shown_ = false;
}

void PhoneAccountPage::ShowEmailDialog() {
  // The qualified call hides the base page's parts and bypasses this class's HideAll, which would
  // hide the dialog as well.
  OwnAccountPage::HideAll();
  email_dialog_->show();
  dialog_shown_ = true;
}

void PhoneAccountPage::HideAll() {
  OwnAccountPage::HideAll();
  email_dialog_->hide();
}

// ACCOUNT_HIDE_ALL has no effect here; other commands than the e-mail dialog's go to the common
// handler.
void PhoneAccountPage::OnCommand(AccountPageCommand command) {
  if (command == ACCOUNT_SHOW_EMAIL_DIALOG)
    ShowEmailDialog();
  else if (command != ACCOUNT_HIDE_ALL)
    HandleCommonCommand(command);
}

void PhoneAccountPage::OnDialogCommand(AccountDialogCommand command) {
  switch (command) {
    case ACCOUNT_SAVE_PHONE_PROFILE: SaveProfile(); break;
    case ACCOUNT_CHANGE_PASSWORD: ChangePassword(); break;
    case ACCOUNT_REQUEST_EMAIL_CODE: RequestEmailCode(); break;
    case ACCOUNT_VERIFY_EMAIL: VerifyEmail(); break;
    default: break;
  }
}

void PhoneAccountPage::RequestEmailCode() {
  std::wstring email;
  // The dialog has already validated once before sending the command, without taking the address.
  // This second pass fetches it; the locked fields can still be read.
  if (!email_dialog_->ValidateSendCode(&email)) return;
  context().data().layer()->RequestVerifyCodeForEmailUI(
      email, AccountPageCallback(handle(), &AccountPage::OnEmailCodeRequested));
}

void PhoneAccountPage::VerifyEmail() {
  std::wstring email;
  std::wstring code;
  if (!email_dialog_->ValidateVerify(&email, &code)) return;
  context().data().layer()->VerifyEmailUI(
      TypeKey(), account_info().login_id, email, code,
      AccountPageCallback(handle(), &AccountPage::OnEmailVerified));
}

void PhoneAccountPage::OnProfileDownloaded(bool ok, scoped_refptr<Protobuf::User> user) {
  OwnAccountPage::OnProfileDownloaded(ok, user);
  // A failure keeps dialog_wanted_ as it is, so a later successful download can still open the
  // dialog.
  if (!ok || !user) return;
  profile_loaded_ = true;
  if (dialog_wanted_) ShowEmailDialog();
}

void PhoneAccountPage::OnEmailCodeRequested(bool ok, int code) {
  email_dialog_->OnCodeRequested(ok, code);
}

void PhoneAccountPage::OnEmailVerified(bool ok, int code) {
  // The dialog goes first because the code below reads the state that this call sets.
  email_dialog_->OnVerifyResult(ok, code);
  if (!ok || code != 0) return;
  // The verification may bring more space: ask the space model (not the
  // data layer directly, which would drop the model's own waiting request).
  context().data().space_info()->GetSpaceInfo(nullptr, nullptr, true);
  if (email_dialog_->GetState() == VERIFY_EMAIL_DONE) {
    form_->SetContactText(email_dialog_->GetEmail());
    form_->SetContactRowState(CONTACT_ROW_VALUE);
  }
  // Input was locked when the request went out, so the field still holds the address that was
  // verified.
  mutable_info()->email = email_dialog_->GetEmail();
  mutable_info()->email_verified = true;
}

void PhoneAccountPage::OnPhotoDownloaded(bool ok, int code, std::string bytes) {
  // No error tip over the verify-e-mail dialog.
  ApplyPhotoDownload(ok, code, bytes, !dialog_shown_);
}

/*
 * Shows an account's profile in a form, uploads changes to it and to the password, and switches
 * between the form and the password dialog. The form passes save and dialog requests to its owner
 * as commands; the page then reads the form back with GetAccountState and calls the data layer.
 * The answers arrive in the On... methods: an accepted profile goes through ShowProfile into the
 * account info, the form and the data proxy, a refused one through UndoRefusedSave, which compares
 * the form with saving_. A derived page must pass its form to CreateOwnChildren before any layout,
 * view switch or answer, as these use form_ and password_dialog_ directly.
 */
#include "brindle/gui/account/own_account_page.h"

#include <algorithm>

#include <QLabel>

#include "brindle/data/data_layer.h"
#include "brindle/data/data_proxy.h"
#include "brindle/gui/account/account_view_utils.h"
#include "brindle/gui/account/avatar_edit_view.h"
#include "brindle/gui/account/back_home_header_view.h"
#include "brindle/gui/account/change_password_dialog.h"
#include "brindle/gui/account/space_info_view.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/themes/account_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/Protobuf.pb.h"

namespace {

// Captions end at x 104 and values start at x 114, a gap of 10.
const int kCaptionRight = 104;
const int kValueX = 114;
const int kFirstRowY = 45;
const int kRowGap = 18;
const int kLinkGap = 10;
const int kGenderGroup = 1;

BitmapRadioButton* CreateGenderButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                      UiTextId text, QWidget* parent) {
  BitmapRadioButton* button = new BitmapRadioButton(theme, listener, parent);
  button->SetText(UiText(text));
  button->SetTextColor(kAccountLabelColor);
  // Both gender buttons get the same group. SetAccountState relies on this: it checks one button
  // and does not uncheck the other.
  button->set_group(kGenderGroup);
  return button;
}

// Places a caption so that it ends at kCaptionRight; answers its height.
int PlaceCaption(QLabel* caption, int y) {
  const QSize size = caption->sizeHint();
  // A caption 60 wide starts at x 44, so that it ends at 104.
  caption->setGeometry(kCaptionRight - size.width(), y, size.width(), size.height());
  return size.height();
}

// A value beside a caption of `row_height`: as high as the caption at least,
// so that both texts, centred in their boxes, share a middle line whatever
// faces their characters take (a caption with Chinese characters is often
// taller than a value of Latin ones).
void PlaceBesideCaption(QWidget* value, int x, int y, int row_height) {
  const QSize size = value->sizeHint();
  // A value 14 high beside a caption 18 high gets a box of 18; one 20 high keeps its 20.
  value->setGeometry(x, y, size.width(), std::max(size.height(), row_height));
}

}  // namespace

// --- OwnAccountContentView ---

OwnAccountContentView::OwnAccountContentView(BrindleThemeProvider& theme, AccountPage* owner,
                                             AccountContact contact, QWidget* parent)
    : QWidget(parent), contact_(contact), owner_(owner) {
  // The contact is the detail that is not the login id: a mobile contact means that the account
  // logs in with an e-mail address.
  const bool email_page = contact == CONTACT_MOBILE;
  login_caption_ = CreateAccountLabel(
      UiText(email_page ? IDS_ACCOUNT_EMAIL_LOGIN_CAPTION : IDS_ACCOUNT_PHONE_LOGIN_CAPTION),
      kAccountLabelColor, this);
  login_label_ = CreateAccountLabel(QString(), kAccountLabelColor, this);
  password_link_ = CreateAccountLink(theme, UiText(IDS_ACCOUNT_CHANGE_PASSWORD), this, this);
  password_link_->setObjectName(QStringLiteral("account.password"));
  nickname_caption_ =
      CreateAccountLabel(UiText(IDS_ACCOUNT_NICKNAME_CAPTION), kAccountLabelColor, this);
  nickname_field_ = CreateAccountTextfield(theme, false, this);
  if (!email_page) nickname_field_->SetTextColor(kAccountDarkTextColor);
  gender_caption_ =
      CreateAccountLabel(UiText(IDS_ACCOUNT_GENDER_CAPTION), kAccountLabelColor, this);
  male_button_ = CreateGenderButton(theme, this, IDS_ACCOUNT_MALE, this);
  female_button_ = CreateGenderButton(theme, this, IDS_ACCOUNT_FEMALE, this);
  contact_caption_ = CreateAccountLabel(
      UiText(email_page ? IDS_ACCOUNT_MOBILE_CAPTION : IDS_ACCOUNT_EMAIL_CAPTION),
      kAccountLabelColor, this);
  contact_label_ = CreateAccountLabel(QString(), kAccountLabelColor, this);
  contact_link_ = CreateAccountLink(
      theme, UiText(email_page ? IDS_ACCOUNT_ADD_MOBILE : IDS_ACCOUNT_VERIFY), this, this);
  user_id_caption_ =
      CreateAccountLabel(UiText(IDS_ACCOUNT_SERVICE_ID_CAPTION), kAccountLabelColor, this);
  user_id_label_ = CreateAccountLabel(QString(), kAccountLabelColor, this);
  save_button_ = CreateAccountButton(theme, this, kAccountButton, UiText(IDS_ACCOUNT_SAVE),
                                     kAccountButtonTextColor, this);
  // Saving stays off until SetAccountState has brought a profile, so an unfilled form cannot be
  // uploaded.
  save_button_->setEnabled(false);
  male_button_->SetChecked(true);
  female_button_->SetChecked(false);
  // Matches the initial contact_row_state_, CONTACT_ROW_LINK, in which the link is shown instead
  // of the value.
  contact_label_->hide();
}

OwnAccountContentView::~OwnAccountContentView() {}

// Replaces the whole stored state and overwrites what the user has typed. A caller that wants to
// keep edits must put them into `state` first, as UndoRefusedSave does.
void OwnAccountContentView::SetAccountState(const AccountFormState& state) {
  state_ = state;
  login_label_->setText(QString::fromStdWString(state_.login_id));
  nickname_field_->SetText(QString::fromStdWString(state_.nickname));
  // 0 selects male and every other value female. GetAccountState reads the buttons back as 0 or 1,
  // so a stored 2 would come back as 1.
  if (state_.gender == 0)
    male_button_->SetChecked(true);
  else
    female_button_->SetChecked(true);
  contact_label_->setText(QString::fromStdWString(state_.contact));
  user_id_label_->setText(QString::number(state_.user_id));
  SetContactRowState(ContactRowStateOf(state_.contact_verified));
  save_button_->setEnabled(true);
  // SetContactRowState lays out too, but returns early on a state it does not know; the new texts
  // need their places in that case as well.
  Layout();
  update();
}

// Refreshes state_ from the widgets and then copies it out, so parts without an editable widget,
// such as the login id, go back as they were given.
void OwnAccountContentView::GetAccountState(AccountFormState* state) {
  if (!state) return;
  state_.nickname = nickname_field_->text().toStdWString();
  state_.gender = male_button_->checked() ? 0 : 1;
  state_.contact = contact_label_->text().toStdWString();
  // The id is read back from its label. An empty label, as before the first profile, does not
  // parse and gives 0.
  bool parsed = false;
  const qlonglong user_id = user_id_label_->text().toLongLong(&parsed);
  state_.user_id = parsed ? user_id : 0;
  *state = state_;
}

void OwnAccountContentView::SetSaveEnabled(bool enabled) {
  save_button_->setEnabled(enabled);
  update();
}

// The value and the link share one place in the row, so exactly one of them is made visible.
void OwnAccountContentView::SetContactRowState(int state) {
  if (state != CONTACT_ROW_LINK && state != CONTACT_ROW_VALUE) return;
  contact_row_state_ = state;
  contact_label_->setVisible(state == CONTACT_ROW_VALUE);
  contact_link_->setVisible(state == CONTACT_ROW_LINK);
  Layout();
  update();
}

// Leaves the row state alone: the text becomes visible only while the row is in CONTACT_ROW_VALUE.
void OwnAccountContentView::SetContactText(const std::wstring& text) {
  state_.contact = text;
  contact_label_->setText(QString::fromStdWString(text));
  Layout();
  update();
}

// Works downwards, and each row's step depends on its caption's height alone. Within a row the
// left widget must be placed first where the next one starts from its width.
void OwnAccountContentView::Layout() {
  int y = kFirstRowY;
  int caption_height = PlaceCaption(login_caption_, y);
  PlaceBesideCaption(login_label_, kValueX, y, caption_height);
  // With a login label 120 wide the link starts at 114 + 120 + 10 = 244, so a changed login id
  // needs a new layout.
  PlaceBesideCaption(password_link_, kValueX + login_label_->width() + kLinkGap, y, caption_height);
  y += caption_height + kRowGap;

  caption_height = PlaceCaption(nickname_caption_, y);
  nickname_field_->setGeometry(kValueX, y - kOwnAccountFormStyle.field_lift, kTextfieldWidth,
                               nickname_field_->sizeHint().height());
  y += caption_height + kRowGap;

  caption_height = PlaceCaption(gender_caption_, y);
  PlaceAtPreferredSize(male_button_, kValueX, y);
  PlaceAtPreferredSize(female_button_, kValueX + male_button_->width() + kLinkGap, y);
  y += caption_height + kRowGap;

  caption_height = PlaceCaption(contact_caption_, y);
  // The text must be set before the link is placed below, since its size is taken from the text.
  // It replaces the caption from the constructor as soon as an e-mail contact is laid out without
  // a value.
  if (contact_ == CONTACT_EMAIL && contact_row_state_ != CONTACT_ROW_VALUE)
    contact_link_->setText(UiText(IDS_ACCOUNT_ADD_EMAIL));
  PlaceBesideCaption(contact_label_, kValueX, y, caption_height);
  PlaceBesideCaption(contact_link_, kValueX, y, caption_height);
  y += caption_height + kRowGap;

  caption_height = PlaceCaption(user_id_caption_, y);
  PlaceBesideCaption(user_id_label_, kValueX, y, caption_height);
  y += caption_height + kRowGap;

  PlaceAtPreferredSize(save_button_, kValueX, y);

  // Set once, at the first layout. SaveProfile counts the characters again before it uploads.
  if (!laid_out_) {
    laid_out_ = true;
    nickname_field_->SetMaxLength(kMaxNicknameLength);
  }
}

void OwnAccountContentView::ButtonPressed(QAbstractButton* sender) {
  if (sender == male_button_) {
    state_.gender = 0;
  } else if (sender == female_button_) {
    state_.gender = 1;
  } else if (sender == save_button_ && owner_) {
    // The contact kind tells the owner which save is meant: the e-mail page's form sends
    // ACCOUNT_SAVE_PROFILE, the phone page's ACCOUNT_SAVE_PHONE_PROFILE.
    owner_->OnDialogCommand(contact_ == CONTACT_MOBILE ? ACCOUNT_SAVE_PROFILE
                                                       : ACCOUNT_SAVE_PHONE_PROFILE);
  }
}

void OwnAccountContentView::LinkClicked(Link* source, int event_flags) {
  if (source == password_link_) {
    if (owner_) owner_->OnCommand(ACCOUNT_SHOW_PASSWORD_DIALOG);
  } else if (source == contact_link_) {
    if (contact_ == CONTACT_MOBILE) {
      // The mobile page is opened from here without a command to the owner, so it is tried even
      // for a form without one, with null commands.
      OpenVerifyMobilePage(owner_ ? owner_->context().commands() : nullptr, state_.login_id, true);
    } else {
      if (owner_) owner_->OnCommand(ACCOUNT_SHOW_EMAIL_DIALOG);
      // Keeps the link visible while the e-mail dialog is used, and lays the row out again.
      SetContactRowState(CONTACT_ROW_LINK);
    }
  }
}

void OwnAccountContentView::paintEvent(QPaintEvent* event) {
  PaintAccountBorder(this, kFirstRowY, height());
}

void OwnAccountContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

// --- OwnAccountPage ---

OwnAccountPage::OwnAccountPage(const PageContext& context, AccountContact contact)
    : AccountPage(context), contact_(contact) {}

OwnAccountPage::~OwnAccountPage() { ClearHandle(); }

bool OwnAccountPage::ShouldKeepAlive() { return true; }

QWidget* OwnAccountPage::GetView() { return this; }

void OwnAccountPage::CreateOwnChildren(OwnAccountContentView* form) {
  CreateCommonChildren();
  // The form was made first; it paints above the common children.
  form_ = form;
  // The stacking order matters: the form is raised above the common children, and the dialog,
  // created afterwards, lies above them all.
  form_->raise();
  password_dialog_ = new ChangePasswordDialog(this, this);
  // Hidden explicitly, because Qt would otherwise show the child together with the page.
  password_dialog_->hide();
}

void OwnAccountPage::LayOutChildren(const AccountFormPlace& place) {
  LayOutCommonChildren(place, form_);
  // The dialog covers the whole page, also while hidden, so it has the right size when shown. Its
  // own resizeEvent places its contents.
  password_dialog_->setGeometry(0, 0, width(), height());
}

void OwnAccountPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void OwnAccountPage::SetMainViewVisible(bool visible) {
  header()->setVisible(visible);
  form_->setVisible(visible);
  avatar_view()->setVisible(visible);
  space_view()->setVisible(visible);
}

// Navigation passes false to hide the tips, while ACCOUNT_SHOW_MAIN_VIEW passes true. The dialog
// is only hidden, so texts typed into it are still there when it is next shown.
void OwnAccountPage::ShowMainView(bool tip_visible) {
  SetMainViewVisible(true);
  tip_host()->setVisible(tip_visible);
  password_dialog_->hide();
}

void OwnAccountPage::ShowPasswordDialog() {
  SetMainViewVisible(false);
  tip_host()->hide();
  password_dialog_->show();
}

void OwnAccountPage::HideAll() {
  SetMainViewVisible(false);
  tip_host()->hide();
  password_dialog_->hide();
}

// False tells a derived page that the command is still open for its own handling. The view
// switches are virtual, so a page that overrides them is reached from here too.
bool OwnAccountPage::HandleCommonCommand(AccountPageCommand command) {
  switch (command) {
    case ACCOUNT_SHOW_PASSWORD_DIALOG: ShowPasswordDialog(); return true;
    case ACCOUNT_HIDE_ALL: HideAll(); return true;
    case ACCOUNT_SHOW_MAIN_VIEW: ShowMainView(true); return true;
    case ACCOUNT_CHANGE_AVATAR: ChangeAvatar(); return true;
    case ACCOUNT_GO_HOME: context().navigator()->NavigateTo(kHomePageId); return true;
    default: return false;
  }
}

void OwnAccountPage::SaveProfile() {
  AccountFormState state;
  form_->GetAccountState(&state);
  // A nickname that is too long ends the save before anything is sent; the button stays enabled
  // and saving_ keeps its former value.
  if (CharacterCount(state.nickname) > kMaxNicknameLength) {
    ShowTip(UiText(IDS_ACCOUNT_NICKNAME_TOO_LONG), TIP_ERROR);
    return;
  }
  const AccountInfo info = AccountInfoFromFormState(state, contact_);
  Protobuf::User user;
  BuildProfileUser(info, KorvexDomain(), &user);
  context().data().layer()->UploadProfileUI(
      user, AccountPageCallback(handle(), &AccountPage::OnProfileUploaded));
  // The steps from here on count on the answer coming after this method returns, since
  // OnProfileUploaded replaces the tip and enables the button.
  ShowTip(UiText(IDS_ACCOUNT_SAVING), TIP_PROGRESS);
  form_->SetSaveEnabled(false);
  // Remembers what was sent, so that UndoRefusedSave can tell untouched fields from those edited
  // while the answer was pending.
  saving_ = state;
}

void OwnAccountPage::ChangePassword() {
  std::wstring old_password;
  std::wstring new_password;
  // Validate has already shown the tip and set the button for both outcomes, so a failed check
  // needs nothing more here.
  if (!password_dialog_->Validate(&old_password, &new_password)) return;
  context().data().layer()->UpdatePasswordUI(
      TypeKey(), account_info().login_id, old_password, new_password,
      AccountPageCallback(handle(), &AccountPage::OnPasswordUpdated));
  // Wiped as soon as the request has been handed over. The strings are locals, so the data layer
  // cannot refer to them after its call returns.
  WipeSecret(&old_password);
  WipeSecret(&new_password);
}

void OwnAccountPage::ShowProfile(const Protobuf::User& user) {
  // The account info is filled first, because the form's state is made from it.
  FillAccountInfo(user, KorvexDomain(), mutable_info());
  form_->SetAccountState(MakeAccountFormState(account_info(), contact_));
  // The rest of the window (the top bar's name) shows the same profile.
  if (DataProxy* proxy = context().data().proxy()) proxy->ProfileChanged(user);
}

void OwnAccountPage::OnProfileDownloaded(bool ok, scoped_refptr<Protobuf::User> user) {
  // An answer without a user counts as a failure even if `ok` is true. The form is left untouched,
  // so without an earlier profile saving stays disabled.
  if (!ok || !user) return ProfileDownloadFailed();
  ProfileDownloaded();
  ShowProfile(*user);
}

void OwnAccountPage::OnSpaceInfoLoaded(bool ok, scoped_refptr<Protobuf::SpaceInfo> info) {}

void OwnAccountPage::OnProfileUploaded(bool ok, scoped_refptr<Protobuf::User> user) {
  // Enabled before the outcome is looked at, so a failed save can be tried again.
  form_->SetSaveEnabled(true);
  if (ok && user) {
    ShowTip(UiText(IDS_ACCOUNT_SAVED), TIP_SUCCESS);
    // Shows the user that came with the answer, not the values that were sent.
    ShowProfile(*user);
  } else {
    ShowTip(UiText(IDS_ACCOUNT_SAVE_FAILED), TIP_ERROR);
    UndoRefusedSave();
  }
}

void OwnAccountPage::UndoRefusedSave() {
  // Each field still holding what was sent shows the profile's value again;
  // one the user changed since keeps the change.
  AccountFormState shown;
  form_->GetAccountState(&shown);
  const AccountFormState held = MakeAccountFormState(account_info(), contact_);
  // If the profile says "Ann" and "Anna" was sent, a field still showing "Anna" returns to "Ann",
  // while one changed to "Annie" in the meantime stays "Annie".
  if (shown.nickname == saving_.nickname) shown.nickname = held.nickname;
  if (shown.gender == saving_.gender) shown.gender = held.gender;
  form_->SetAccountState(shown);
}

void OwnAccountPage::OnPasswordUpdated(bool ok, int code) {
  // Both the call and the service's code must report success; `ok` with a code other than 0 is
  // shown as a failure and keeps the typed passwords.
  password_dialog_->OnResult(ok && code == 0);
}

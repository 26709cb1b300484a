#include "brindle/gui/account/email_account_page.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>

#include "brindle/data/data_layer.h"
#include "brindle/gui/account/account_view_utils.h"
#include "brindle/gui/account/avatar_edit_view.h"
#include "brindle/gui/account/back_home_header_view.h"
#include "brindle/gui/account/change_password_dialog.h"
#include "brindle/gui/account/space_info_view.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/Protobuf.pb.h"

namespace {

const int kCaptionRight = 104;
const int kValueX = 114;
const int kFirstRowY = 45;
const int kRowGap = 18;
const int kLinkGap = 10;
const int kGenderGroup = 1;

const char kMainViewCommand[] = "MainView";
const char kVerifyPhoneCommand[] = "VerifyPhone";

BitmapRadioButton* CreateGenderButton(ButtonListener* listener, UiTextId text, QWidget* parent) {
  BitmapRadioButton* button = new BitmapRadioButton(listener, parent);
  button->SetText(UiText(text));
  button->SetTextColor(kAccountLabelColor);
  button->set_group(kGenderGroup);
  return button;
}

// Places a caption so that it ends at kCaptionRight; answers its height.
int PlaceCaption(QLabel* caption, int y) {
  const QSize size = caption->sizeHint();
  caption->setGeometry(kCaptionRight - size.width(), y, size.width(), size.height());
  return size.height();
}

}  // namespace

// --- EmailAccountContentView ---

EmailAccountContentView::EmailAccountContentView(AccountPage* owner, QWidget* parent)
    : QWidget(parent), owner_(owner) {
  login_caption_ =
      CreateAccountLabel(UiText(IDS_ACCOUNT_EMAIL_LOGIN_CAPTION), kAccountLabelColor, this);
  login_label_ = CreateAccountLabel(QString(), kAccountLabelColor, this);
  password_link_ = CreateAccountLink(UiText(IDS_ACCOUNT_CHANGE_PASSWORD), this, this);
  nickname_caption_ =
      CreateAccountLabel(UiText(IDS_ACCOUNT_NICKNAME_CAPTION), kAccountLabelColor, this);
  nickname_field_ = CreateAccountTextfield(false, this);
  gender_caption_ =
      CreateAccountLabel(UiText(IDS_ACCOUNT_GENDER_CAPTION), kAccountLabelColor, this);
  male_button_ = CreateGenderButton(this, IDS_ACCOUNT_MALE, this);
  female_button_ = CreateGenderButton(this, IDS_ACCOUNT_FEMALE, this);
  mobile_caption_ =
      CreateAccountLabel(UiText(IDS_ACCOUNT_MOBILE_CAPTION), kAccountLabelColor, this);
  mobile_label_ = CreateAccountLabel(QString(), kAccountLabelColor, this);
  mobile_link_ = CreateAccountLink(UiText(IDS_ACCOUNT_ADD_MOBILE), this, this);
  user_id_caption_ =
      CreateAccountLabel(UiText(IDS_ACCOUNT_SERVICE_ID_CAPTION), kAccountLabelColor, this);
  user_id_label_ = CreateAccountLabel(QString(), kAccountLabelColor, this);
  save_button_ = CreateAccountButton(this, kAccountButton, UiText(IDS_ACCOUNT_SAVE),
                                     kAccountButtonTextColor, this);
  save_button_->setEnabled(false);
  male_button_->SetChecked(true);
  female_button_->SetChecked(false);
  mobile_label_->hide();
}

EmailAccountContentView::~EmailAccountContentView() {}

void EmailAccountContentView::SetAccountState(const AccountFormState& state) {
  kind_ = state.kind;
  login_id_ = state.login_id;
  login_label_->setText(QString::fromStdWString(login_id_));
  nickname_ = state.nickname;
  nickname_field_->SetText(QString::fromStdWString(nickname_));
  gender_ = state.gender;
  if (gender_ == 0)
    male_button_->SetChecked(true);
  else
    female_button_->SetChecked(true);
  mobile_ = state.contact;
  mobile_label_->setText(QString::fromStdWString(mobile_));
  user_id_text_ = std::to_wstring(state.user_id);
  user_id_label_->setText(QString::fromStdWString(user_id_text_));
  mobile_verified_ = state.contact_verified;
  view_ = state.view;
  SetContactRowState(ContactRowStateOf(mobile_verified_));
  save_button_->setEnabled(true);
  Layout();
  update();
}

void EmailAccountContentView::GetAccountState(AccountFormState* state) {
  if (!state) return;
  nickname_ = nickname_field_->text().toStdWString();
  gender_ = male_button_->checked() ? 0 : 1;
  state->nickname = nickname_;
  state->gender = gender_;
  state->view = view_;
  state->contact = mobile_label_->text().toStdWString();
  state->kind = kind_;
  state->login_id = login_id_;
  bool parsed = false;
  const qlonglong user_id = user_id_label_->text().toLongLong(&parsed);
  state->user_id = parsed ? user_id : 0;
}

void EmailAccountContentView::SetSaveEnabled(bool enabled) {
  save_button_->setEnabled(enabled);
  update();
}

void EmailAccountContentView::SetContactRowState(int state) {
  if (state != CONTACT_ROW_LINK && state != CONTACT_ROW_VALUE) return;
  mobile_row_state_ = state;
  mobile_label_->setVisible(state == CONTACT_ROW_VALUE);
  mobile_link_->setVisible(state == CONTACT_ROW_LINK);
  Layout();
  update();
}

void EmailAccountContentView::Layout() {
  int y = kFirstRowY;
  int caption_height = PlaceCaption(login_caption_, y);
  PlaceAtPreferredSize(login_label_, kValueX, y);
  PlaceAtPreferredSize(password_link_, kValueX + login_label_->width() + kLinkGap, y);
  y += caption_height + kRowGap;

  caption_height = PlaceCaption(nickname_caption_, y);
  nickname_field_->setGeometry(kValueX, y - 3, kTextfieldWidth,
                               nickname_field_->sizeHint().height());
  y += caption_height + kRowGap;

  caption_height = PlaceCaption(gender_caption_, y);
  PlaceAtPreferredSize(male_button_, kValueX, y);
  PlaceAtPreferredSize(female_button_, kValueX + male_button_->width() + kLinkGap, y);
  y += caption_height + kRowGap;

  caption_height = PlaceCaption(mobile_caption_, y);
  PlaceAtPreferredSize(mobile_label_, kValueX, y);
  PlaceAtPreferredSize(mobile_link_, kValueX, y);
  y += caption_height + kRowGap;

  caption_height = PlaceCaption(user_id_caption_, y);
  PlaceAtPreferredSize(user_id_label_, kValueX, y);
  y += caption_height + kRowGap;

  PlaceAtPreferredSize(save_button_, kValueX, y);

  if (!laid_out_) {
    laid_out_ = true;
    nickname_field_->SetMaxLength(kMaxNicknameLength);
  }
}

void EmailAccountContentView::ButtonPressed(QAbstractButton* sender) {
  if (sender == male_button_) {
    gender_ = 0;
  } else if (sender == female_button_) {
    gender_ = 1;
  } else if (sender == save_button_) {
    if (owner_) owner_->OnDialogCommand(ACCOUNT_SAVE_PROFILE);
  }
}

void EmailAccountContentView::LinkClicked(Link* source, int event_flags) {
  if (source == password_link_) {
    if (owner_) owner_->OnCommand(ACCOUNT_SHOW_PASSWORD_DIALOG);
  } else if (source == mobile_link_) {
    OpenVerifyMobilePage(login_id_, true);
  }
}

void EmailAccountContentView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setPen(QColor::fromRgba(kAccountBorderColor));
  painter.drawLine(0, kFirstRowY, 0, height());
}

void EmailAccountContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

// --- EmailAccountPage ---

EmailAccountPage::EmailAccountPage() {
  CreateChildren();
  DownloadProfile();
  DownloadAvatar();
  dialog_->SetAccount(account_info().kind, account_info().login_id);
}

EmailAccountPage::~EmailAccountPage() { ClearHandle(); }

bool EmailAccountPage::ShouldKeepAlive() { return true; }

void EmailAccountPage::SetParams(const NavigationParams* params) {
  if (!params) return;
  if (params->IsCommand(kMainViewCommand))
    ShowMainView(false);
  else if (params->IsCommand(kVerifyPhoneCommand))
    OpenVerifyMobilePage(account_info().login_id, false);
}

QWidget* EmailAccountPage::GetView() { return this; }

void EmailAccountPage::CreateChildren() {
  CreateCommonChildren();
  form_ = new EmailAccountContentView(this, this);
  dialog_ = new ChangePasswordDialog(this, this);
  dialog_->hide();
}

void EmailAccountPage::Layout() {
  const int w = width();
  const int h = height();
  header()->setGeometry(0, 0, w, 32);
  tip_host()->setGeometry(0, 32, w, tip_host()->sizeHint().height());
  avatar_view()->setGeometry(10, 32, 170, std::max(0, h - 42));
  form_->setGeometry(180, 32, std::max(0, w - 190), 314);
  space_view()->setGeometry(180, 330, std::max(0, w - 190), std::max(0, h - 340));
  dialog_->setGeometry(0, 0, w, h);
}

void EmailAccountPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void EmailAccountPage::ShowMainView(bool tip_visible) {
  header()->show();
  tip_host()->setVisible(tip_visible);
  form_->show();
  avatar_view()->show();
  space_view()->show();
  dialog_->hide();
}

void EmailAccountPage::ShowPasswordDialog() {
  header()->hide();
  tip_host()->hide();
  form_->hide();
  avatar_view()->hide();
  space_view()->hide();
  dialog_->show();
}

void EmailAccountPage::HideAll() {
  header()->hide();
  tip_host()->hide();
  form_->hide();
  avatar_view()->hide();
  space_view()->hide();
  dialog_->hide();
}

void EmailAccountPage::OnCommand(int command) {
  switch (command) {
    case ACCOUNT_SHOW_PASSWORD_DIALOG:
      ShowPasswordDialog();
      break;
    case ACCOUNT_HIDE_ALL:
      HideAll();
      break;
    case ACCOUNT_SHOW_MAIN_VIEW:
      ShowMainView(true);
      break;
    case ACCOUNT_CHANGE_AVATAR:
      ChangeAvatar();
      break;
    case ACCOUNT_GO_HOME:
      PageNavigator::GetInstance()->NavigateTo(kHomePageId);
      break;
    default:
      break;
  }
}

void EmailAccountPage::OnDialogCommand(int command) {
  if (command == ACCOUNT_SAVE_PROFILE)
    SaveProfile();
  else if (command == ACCOUNT_CHANGE_PASSWORD)
    ChangePassword();
}

void EmailAccountPage::SaveProfile() {
  AccountFormState state;
  form_->GetAccountState(&state);
  if (CharacterCount(state.nickname) > kMaxNicknameLength) {
    ShowTip(UiText(IDS_ACCOUNT_NICKNAME_TOO_LONG), TIP_ERROR);
    return;
  }
  const AccountInfo info = AccountInfoFromFormState(state, CONTACT_MOBILE);
  Protobuf::User user;
  BuildProfileUser(info, &user);
  DataLayer::Current()->UploadProfileUI(
      user, AccountPageCallback(handle(), &AccountPage::OnProfileUploaded));
  ShowTip(UiText(IDS_ACCOUNT_SAVING), TIP_PROGRESS);
  form_->SetSaveEnabled(false);
}

void EmailAccountPage::ChangePassword() {
  std::wstring old_password;
  std::wstring new_password;
  if (!dialog_->Validate(&old_password, &new_password)) return;
  DataLayer::Current()->UpdatePasswordUI(
      TypeKey(), account_info().login_id, old_password, new_password,
      AccountPageCallback(handle(), &AccountPage::OnPasswordUpdated));
  WipeSecret(&old_password);
  WipeSecret(&new_password);
}

void EmailAccountPage::ShowProfile(const Protobuf::User& user) {
  FillAccountInfo(user, mutable_info());
  form_->SetAccountState(MakeAccountFormState(account_info(), CONTACT_MOBILE));
}

void EmailAccountPage::OnProfileDownloaded(bool ok, scoped_refptr<Protobuf::User> user) {
  if (ok && user)
    ShowProfile(*user);
  else
    ShowTip(UiText(IDS_ACCOUNT_DOWNLOAD_FAILED), TIP_ERROR);
}

void EmailAccountPage::OnSpaceInfoLoaded(bool ok, scoped_refptr<Protobuf::SpaceInfo> info) {}

void EmailAccountPage::OnProfileUploaded(bool ok, scoped_refptr<Protobuf::User> user) {
  form_->SetSaveEnabled(true);
  if (ok && user) {
    ShowTip(UiText(IDS_ACCOUNT_SAVED), TIP_SUCCESS);
    ShowProfile(*user);
  } else {
    ShowTip(UiText(IDS_ACCOUNT_SAVE_FAILED), TIP_ERROR);
  }
}

void EmailAccountPage::OnPasswordUpdated(bool ok, int code) { dialog_->OnResult(ok && code == 0); }

void EmailAccountPage::OnEmailCodeRequested(bool ok, int code) {}

void EmailAccountPage::OnEmailVerified(bool ok, int code) {}

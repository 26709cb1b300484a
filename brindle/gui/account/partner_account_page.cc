/*
 * Builds and drives a partner account page: a read-only form of captions, values and links, and
 * the pages that feed it. A concrete page makes its own form in its constructor, hands it to
 * CreatePartnerChildren and only then starts its downloads. The profile answer arrives in
 * OnProfileDownloaded, is written to the page's account info and goes on to the form through
 * SetAccountState. The form then picks value or link for the e-mail and mobile rows and lays
 * itself out again. Page commands bring the main view back, start an avatar change or go home.
 */
#include "brindle/gui/account/partner_account_page.h"

#include <algorithm>

#include <QLabel>

#include "base/utf_string_conversions.h"
#include "brindle/gui/account/account_view_utils.h"
#include "brindle/gui/account/avatar_edit_view.h"
#include "brindle/gui/account/back_home_header_view.h"
#include "brindle/gui/account/space_info_view.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/shell_commands.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/Protobuf.pb.h"

namespace {

// Captions end at x = 104 and values begin at 114, so the gap between them stays 10 pixels
// whatever the caption's width.
const int kCaptionRight = 104;
const int kValueX = 114;
const int kFirstRowY = 45;
const int kRowGap = 18;
const int kLinkGap = 10;
const char kMainViewCommand[] = "MainView";

QLabel* Caption(UiTextId text, QWidget* parent) {
  return CreateAccountLabel(UiText(text), kAccountLabelColor, parent);
}

QLabel* Value(QWidget* parent) { return CreateAccountLabel(QString(), kAccountLabelColor, parent); }

}  // namespace

// --- PartnerAccountContentView ---

PartnerAccountContentView::PartnerAccountContentView(AccountPage* owner, const char* manage_url_key,
                                                     QWidget* parent)
    : QWidget(parent), owner_(owner) {
  BrindleThemeProvider& theme = *owner->context().theme();
  login_caption_ = Caption(IDS_ACCOUNT_LOGIN_CAPTION, this);
  login_label_ = Value(this);
  manage_link_ = CreateAccountLink(theme, UiText(IDS_ACCOUNT_MANAGE), nullptr, this);
  source_caption_ = Caption(IDS_ACCOUNT_SOURCE_CAPTION, this);
  source_label_ = Value(this);
  nickname_caption_ = Caption(IDS_ACCOUNT_NICKNAME_CAPTION, this);
  nickname_label_ = Value(this);
  gender_caption_ = Caption(IDS_ACCOUNT_GENDER_CAPTION, this);
  gender_label_ = Value(this);
  email_caption_ = Caption(IDS_ACCOUNT_PARTNER_EMAIL_CAPTION, this);
  email_label_ = Value(this);
  email_link_ = CreateAccountLink(theme, UiText(IDS_ACCOUNT_VERIFY_EMAIL), nullptr, this);
  mobile_caption_ = Caption(IDS_ACCOUNT_MOBILE_CAPTION, this);
  mobile_label_ = Value(this);
  mobile_link_ = CreateAccountLink(theme, UiText(IDS_ACCOUNT_VERIFY_MOBILE), nullptr, this);
  user_id_caption_ = Caption(IDS_ACCOUNT_SERVICE_ID_CAPTION, this);
  user_id_label_ = Value(this);

  // Without the setting the links keep no address: a click then offers the
  // link's own text to the desktop opener, which opens no such address.
  std::wstring address;
  // A missing command object counts as a missing setting. Otherwise all three links get the same
  // address.
  ShellCommands* commands = owner->context().commands();
  if (commands && commands->GetConfigString(manage_url_key, &address) && !address.empty()) {
    for (Link* link : {manage_link_, email_link_, mobile_link_})
      link->SetURL(QString::fromStdWString(address));
  }
  // Before a profile is here both contact rows show their links. This call also does the first
  // layout.
  SetContactRowStates(CONTACT_ROW_LINK, CONTACT_ROW_LINK);
}

PartnerAccountContentView::~PartnerAccountContentView() {}

void PartnerAccountContentView::SetAccountState(const AccountInfo& state) {
  login_label_->setText(QString::fromStdWString(state.login_id));
  source_label_->setText(QString::fromStdWString(state.source_name));
  nickname_label_->setText(QString::fromStdWString(state.nickname));
  QString gender;
  // Only 0 and 1 have a text; any other value empties the label, which also clears what an earlier
  // profile showed.
  if (state.gender == 0)
    gender = UiText(IDS_ACCOUNT_MALE);
  else if (state.gender == 1)
    gender = UiText(IDS_ACCOUNT_FEMALE);
  gender_label_->setText(gender);
  email_label_->setText(QString::fromStdWString(state.email));
  mobile_label_->setText(QString::fromStdWString(state.mobile));
  user_id_label_->setText(QString::number(state.user_id));
  // Must follow the setText calls: it ends in Layout(), which sizes the labels by their content.
  // Run earlier, it would leave them at the widths of the old texts.
  SetContactRowStates(ContactRowStateOf(state.email_verified),
                      ContactRowStateOf(state.mobile_verified));
}

// A contact's label and link occupy the same spot, so exactly one of the two is made visible. Any
// state other than CONTACT_ROW_VALUE counts as the link.
void PartnerAccountContentView::SetContactRowStates(int email_state, int mobile_state) {
  email_row_state_ = email_state;
  mobile_row_state_ = mobile_state;
  email_label_->setVisible(email_state == CONTACT_ROW_VALUE);
  email_link_->setVisible(email_state != CONTACT_ROW_VALUE);
  mobile_label_->setVisible(mobile_state == CONTACT_ROW_VALUE);
  mobile_link_->setVisible(mobile_state != CONTACT_ROW_VALUE);
  Layout();
  update();
}

// Places the rows from top to bottom in the order of the table. Hidden widgets are placed too, so
// a later switch between value and link finds both in position.
void PartnerAccountContentView::Layout() {
  struct Row {
    QLabel* caption;
    QWidget* value;
    QWidget* other;  // the row's link in the value's place, or beside it
  } rows[] = {
      {login_caption_, login_label_, nullptr},       {source_caption_, source_label_, nullptr},
      {nickname_caption_, nickname_label_, nullptr}, {gender_caption_, gender_label_, nullptr},
      {email_caption_, email_label_, email_link_},   {mobile_caption_, mobile_label_, mobile_link_},
      {user_id_caption_, user_id_label_, nullptr},
  };
  int y = kFirstRowY;
  for (const Row& row : rows) {
    const QSize caption = row.caption->sizeHint();
    // Right-aligns the caption: one 60 pixels wide starts at 104 - 60 = 44 and ends at 104.
    row.caption->setGeometry(kCaptionRight - caption.width(), y, caption.width(), caption.height());
    PlaceAtPreferredSize(row.value, kValueX, y);
    if (row.other) PlaceAtPreferredSize(row.other, kValueX, y);
    // The manage link follows the login name, whose width is current only because the label was
    // placed just above. With a name 80 pixels wide the link starts at 114 + 80 + 10 = 204.
    if (row.value == login_label_)
      PlaceAtPreferredSize(manage_link_, kValueX + login_label_->width() + kLinkGap, y);
    // The caption's height alone sets the step: with captions 16 pixels high the rows start at 45,
    // 79, 113 and so on. A taller value does not push the next row down.
    y += caption.height() + kRowGap;
  }
}

void PartnerAccountContentView::paintEvent(QPaintEvent* event) {
  PaintAccountBorder(this, kFirstRowY, height());
}

void PartnerAccountContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

// --- PartnerAccountPage ---

PartnerAccountPage::PartnerAccountPage(const PageContext& context, bool can_change_avatar)
    : AccountPage(context), can_change_avatar_(can_change_avatar) {}

// The concrete pages' destructors have already called ClearHandle() when this one runs, so the
// call has to bear repetition.
PartnerAccountPage::~PartnerAccountPage() { ClearHandle(); }

bool PartnerAccountPage::ShouldKeepAlive() { return true; }

QWidget* PartnerAccountPage::GetView() { return this; }

void PartnerAccountPage::SetParams(const NavigationParams* params) {
  if (params && params->IsCommand(kMainViewCommand)) ShowMainView(false);
}

// Has to run before anything uses form_, which is null until then. The common children come first
// because avatar_view() is one of the things used here, and raise() then puts the form on top of
// them.
void PartnerAccountPage::CreatePartnerChildren(PartnerAccountContentView* form) {
  CreateCommonChildren();
  if (!can_change_avatar_) avatar_view()->HideEditLink();
  form_ = form;
  form_->raise();
}

// The tip host is the one part whose visibility varies: SetParams passes false, the page command
// passes true.
void PartnerAccountPage::ShowMainView(bool tip_visible) {
  header()->show();
  tip_host()->setVisible(tip_visible);
  form_->show();
  avatar_view()->show();
  space_view()->show();
}

void PartnerAccountPage::Layout() { LayOutCommonChildren(kAccountPageStyle.partner_page, form_); }

void PartnerAccountPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void PartnerAccountPage::OnCommand(AccountPageCommand command) {
  switch (command) {
    case ACCOUNT_SHOW_MAIN_VIEW: ShowMainView(true); break;
    case ACCOUNT_CHANGE_AVATAR:
      // A file that is no image is a failed update here.
      if (can_change_avatar_) ChangeAvatar(IDS_AVATAR_UPDATE_FAILED);
      break;
    case ACCOUNT_GO_HOME: context().navigator()->NavigateTo(kHomePageId); break;
    default: break;
  }
}

void PartnerAccountPage::OnDialogCommand(AccountDialogCommand command) {}

// A failed download or a null user leaves the form and the account info as they were; only the
// failure handler runs.
void PartnerAccountPage::OnProfileDownloaded(bool ok, scoped_refptr<Protobuf::User> user) {
  if (!ok || !user) return ProfileDownloadFailed();
  ProfileDownloaded();
  FillAccountInfo(*user, KorvexDomain(), mutable_info());
  // Set after FillAccountInfo and before the form is filled, so that SetAccountState reads the 0
  // or 1 it compares with.
  mutable_info()->gender = PartnerGenderOf(user->gender());
  form_->SetAccountState(account_info());
}

void PartnerAccountPage::OnSpaceInfoLoaded(bool ok, scoped_refptr<Protobuf::SpaceInfo> info) {}
void PartnerAccountPage::OnProfileUploaded(bool ok, scoped_refptr<Protobuf::User> user) {}
void PartnerAccountPage::OnPasswordUpdated(bool ok, int code) {}
void PartnerAccountPage::OnEmailCodeRequested(bool ok, int code) {}
void PartnerAccountPage::OnEmailVerified(bool ok, int code) {}

// --- KorvexAccountPage ---

KorvexAccountPage::KorvexAccountPage(const PageContext& context)
    : PartnerAccountPage(context, true) {
  // The children must exist before the downloads start, since the profile's handler writes to the
  // form. In a constructor the virtual call reaches this class's own CreateChildren, which is why
  // the base class leaves the call to the concrete pages.
  CreateChildren();
  DownloadProfile();
  DownloadAvatar();
}

KorvexAccountPage::~KorvexAccountPage() { ClearHandle(); }

void KorvexAccountPage::CreateChildren() {
  CreatePartnerChildren(new KorvexAccountContentView(this, this));
}

// --- MirvelAccountPage ---

MirvelAccountPage::MirvelAccountPage(const PageContext& context)
    : PartnerAccountPage(context, false) {
  CreateChildren();
  DownloadProfile();
}

MirvelAccountPage::~MirvelAccountPage() { ClearHandle(); }

void MirvelAccountPage::CreateChildren() {
  CreatePartnerChildren(new MirvelAccountContentView(this, this));
}

void MirvelAccountPage::OnPhotoUploaded(bool ok, int code) {}

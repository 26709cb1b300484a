/*
 * Builds the login card from two fields, two check boxes, a button, a tip and optional links, and
 * places them at fixed positions. The login button, an Enter key the fields leave, and Enter on a
 * check box all end in the delegate's OnLoginFormSubmitted. The form does not log in itself:
 * whoever handles that call can read the values and answer through SetBusy, ShowTip or
 * ClearPasswordIf. The auto-login box depends on both busy_ and the remember box, so its enabled
 * state is worked out in one place, UpdateAutoLoginBox.
 */
#include "brindle/gui/login/login_form.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/desktop_url_opener.h"
#include "brindle/gui/dialogs/dialog_skin.h"
#include "brindle/gui/frame/shell_commands.h"
#include "brindle/gui/login/login_rules.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/control_styles.h"
#include "brindle/gui/themes/login_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/timed_tip_view.h"

namespace {

const int kFormWidth = 480;
const int kFormHeight = 210;
// The labels end at this x.
const int kLabelRight = 265;
const int kLoginLabelY = 34;
const int kPasswordLabelY = 70;
const int kFieldsX = 270;
const int kCheckBoxY = 105;
const int kCheckBoxGap = 12;
// Not a position by itself: Layout adds the height of the auto-login box to it.
const int kLoginButtonY = 120;
// Measured from the form's bottom edge up to the top of the links.
const int kLinksBottom = 24;
const int kFindLinkRight = 20;
// Counted from the form's right edge with the widths of both links taken off, so the gap between
// the links is 32 - 20 = 12.
const int kRegisterLinkRight = 32;
const QPoint kTipPosition(106, 29);
// A tip grown for a long text keeps this much of the form to its left.
const int kTipLeftMargin = 8;

// Names of config strings, looked up through ShellCommands.
const char kRegisterUrlKey[] = "register_url";
const char kFindPasswordUrlKey[] = "findback_url";

// An image the theme lacks comes back as a shared empty one, so callers can use the reference
// without a null test.
const QImage& ThemeImageOf(BrindleThemeProvider& theme, const ThemeImage& image) {
  static const QImage empty;
  const QImage* found = theme.GetImage(image);
  return found ? *found : empty;
}

ImageTextfield* MakeField(BrindleThemeProvider& theme, int style, int max_length, QWidget* parent) {
  ImageTextfield* field =
      new ImageTextfield(theme, ThemeImageOf(theme, kLoginField), style, parent);
  field->SetTextColor(kLoginFieldTextColor);
  field->SetFieldFont(theme.GetDefaultFont());
  field->SetMaxLength(max_length);
  return field;
}

BitmapCheckBox* MakeCheckBox(BrindleThemeProvider& theme, ButtonListener* listener, UiTextId text,
                             QWidget* parent) {
  BitmapCheckBox* box = new BitmapCheckBox(theme, listener, parent);
  box->SetImages(kLoginCheckBox);
  box->SetFont(theme.GetDefaultFont());
  box->SetTextColor(kLoginCheckBoxTextColor);
  box->SetText(UiText(text));
  return box;
}

}  // namespace

LoginForm::LoginForm(LoginFormDelegate* delegate, BrindleThemeProvider& theme,
                     ShellCommands* commands, QWidget* parent)
    : LoginForm(delegate, theme, commands, kLoginPicture, true, parent) {}

LoginForm::LoginForm(LoginFormDelegate* delegate, BrindleThemeProvider& theme,
                     ShellCommands* commands, const ThemeImage& picture, bool with_links,
                     QWidget* parent)
    : QWidget(parent), delegate_(delegate), theme_(theme), commands_(commands) {
  // The children must exist before a resize event arrives, because Layout uses them without null
  // tests, the links excepted.
  Build(picture, with_links);
  resize(sizeHint());
}

bool LoginForm::GetPageAddress(const char* key, QString* address) const {
  std::wstring value;
  // No commands, no such string and an empty string all count as no address, and *address is then
  // left as it was.
  if (!commands_ || !commands_->GetConfigString(key, &value) || value.empty()) return false;
  *address = QString::fromStdWString(value);
  return true;
}

LoginForm::~LoginForm() {}

void LoginForm::Build(const ThemeImage& picture, bool with_links) {
  picture_ = new ImageView(theme_, this);
  picture_->SetImage(picture);

  login_field_ = MakeField(theme_, ImageTextfield::STYLE_DEFAULT, kMaxLoginIdLength, this);
  password_field_ = MakeField(theme_, ImageTextfield::STYLE_PASSWORD, kMaxPasswordLength, this);
  login_label_ = CreatePlainLabel(UiText(IDS_LOGIN_ACCOUNT_LABEL), theme_.GetDefaultFont(),
                                  kLoginLabelColor, this);
  password_label_ = CreatePlainLabel(UiText(IDS_LOGIN_PASSWORD_LABEL), theme_.GetDefaultFont(),
                                     kLoginLabelColor, this);

  remember_box_ = MakeCheckBox(theme_, this, IDS_LOGIN_REMEMBER_PASSWORD, this);
  auto_login_box_ = MakeCheckBox(theme_, this, IDS_LOGIN_AUTO_LOGIN, this);
  // Enter on a check box submits the form, as everywhere else in it.
  remember_box_->installEventFilter(this);
  auto_login_box_->installEventFilter(this);

  login_button_ = new BitmapButton(theme_, this, kLoginButton, this);

  if (with_links) {
    register_link_ = AddLink(UiText(IDS_LOGIN_REGISTER_LINK), kRegisterUrlKey);
    find_password_link_ = AddLink(UiText(IDS_LOGIN_FIND_PASSWORD_LINK), kFindPasswordUrlKey);
  }

  tip_host_ = new TimedTipHost(theme_, kTipTime, this);
  // Hidden explicitly, since a child widget would otherwise appear together with the form.
  tip_host_->setVisible(false);
  // The tip's fixed right edge less the margin. A tip of this full width starts at x 8 in
  // PlaceTip, so long texts never reach the form's left edge.
  tip_host_->SetMaxTipWidth(kTipPosition.x() + kTimedTipStyle.width - kTipLeftMargin);
  // The user acting on the form is the answer to a refusal's tip: it goes
  // (edits made by the program leave it).
  for (ImageTextfield* field : {login_field_, password_field_}) {
    // Qt sends textEdited for typing but not for setText, which is what tells the user's edits
    // from the program's.
    if (QLineEdit* edit = field->line_edit())
      connect(edit, &QLineEdit::textEdited, this, [this] { ShowTip(QString()); });
  }

  // Also gives the auto-login box its first enabled state: disabled, as the remember box is
  // unchecked.
  SetCheckBoxes(false, false);
  setTabOrder(login_field_->field(), password_field_->field());
}

Link* LoginForm::AddLink(const QString& text, const char* key) {
  // Read as links: blue and underlined, not the card's black text.
  Link* link = new Link2(theme_, this);
  link->setText(text);
  link->SetNormalColor(kLoginLinkColor);
  link->SetHighlightedColor(kLoginLinkHighlightedColor);
  link->set_listener(this);
  QString address;
  // Without an address the link still shows its text; it just carries no URL.
  if (GetPageAddress(key, &address)) link->SetURL(address);
  return link;
}

QString LoginForm::login_id() const { return login_field_->text(); }

QString LoginForm::password() const { return password_field_->text(); }

void LoginForm::SetFields(const QString& login_id, const QString& password) {
  login_field_->SetText(login_id);
  password_field_->SetText(password);
}

// Clears the password only while it is still `text`, so something typed in the meantime survives.
// An empty `text` matches an empty field and returns true.
bool LoginForm::ClearPasswordIf(const QString& text) {
  if (password_field_->text() != text) return false;
  password_field_->SetText(QString());
  return true;
}

void LoginForm::SetCheckBoxes(bool remember, bool auto_login) {
  remember_box_->SetChecked(remember);
  // Auto-login is never checked without remember: (false, true) leaves both boxes unchecked.
  auto_login_box_->SetChecked(remember && auto_login);
  UpdateAutoLoginBox();
}

bool LoginForm::remember_checked() const { return remember_box_->checked(); }

bool LoginForm::auto_login_checked() const { return auto_login_box_->checked(); }

void LoginForm::SetBusy(bool busy) {
  // Stored before UpdateAutoLoginBox runs below, which reads it. That box cannot simply follow
  // `busy` as the others do, because it must stay disabled when remember is unchecked.
  busy_ = busy;
  const QImage& background = ThemeImageOf(theme_, busy ? kLoginFieldBusy : kLoginField);
  login_field_->SetReadOnly(busy);
  login_field_->SetBackgroundImage(background);
  password_field_->SetReadOnly(busy);
  password_field_->SetBackgroundImage(background);
  login_button_->setEnabled(!busy);
  remember_box_->setEnabled(!busy);
  UpdateAutoLoginBox();
}

void LoginForm::ShowTip(const QString& text) {
  // The text goes in before PlaceTip, which measures the tip by its size hint. An empty text takes
  // the tip away, so there is nothing to raise.
  tip_host_->SetTip(text);
  PlaceTip();
  if (!text.isEmpty()) tip_host_->raise();
}

void LoginForm::ShowLastingTip(const QString& text) {
  tip_host_->SetLastingTip(text);
  PlaceTip();
  tip_host_->raise();
}

void LoginForm::PlaceTip() {
  const QSize size = tip_host_->sizeHint();
  // The right edge stays put and a wider tip grows to the left: one 40 wider than the style's
  // width starts at x 66 instead of 106.
  const int right = kTipPosition.x() + kTimedTipStyle.width;
  tip_host_->setGeometry(QRect(QPoint(right - size.width(), kTipPosition.y()), size));
}

QSize LoginForm::sizeHint() const { return QSize(kFormWidth, kFormHeight); }

void LoginForm::ButtonPressed(QAbstractButton* sender) {
  if (sender == login_button_) {
    if (delegate_) delegate_->OnLoginFormSubmitted(this);
  } else if (sender == remember_box_) {
    // The user's toggle: auto-login starts over, unchecked.
    auto_login_box_->SetChecked(false);
    // Needed after the user's toggle as well, since the auto-login box can be used only while
    // remember is checked.
    UpdateAutoLoginBox();
  }
}

void LoginForm::LinkClicked(Link* source, int event_flags) {
  QString address;
  // The source is tested for null because a form built without links has null link pointers, which
  // a null source would match. The address is looked up anew at the click, and without one nothing
  // opens.
  if (source && source == register_link_ && GetPageAddress(kRegisterUrlKey, &address))
    OpenDesktopUrl(address);
  else if (source && source == find_password_link_ && GetPageAddress(kFindPasswordUrlKey, &address))
    OpenDesktopUrl(address);
}

// Qt also delivers a resize event ahead of the first show, so the first placement comes from here
// too.
void LoginForm::resizeEvent(QResizeEvent* event) { Layout(); }

void LoginForm::keyPressEvent(QKeyEvent* event) {
  // Keys the fields leave (a line edit leaves Enter) come here.
  if (IsPlainEnterKey(event)) {
    // Accepting the key keeps it from going on to the parent widget, which might act on Enter as
    // well.
    event->accept();
    if (delegate_) delegate_->OnLoginFormSubmitted(this);
    return;
  }
  QWidget::keyPressEvent(event);
}

bool LoginForm::eventFilter(QObject* watched, QEvent* event) {
  // The type is tested first, which makes the cast to QKeyEvent valid. Returning true below keeps
  // the key from the check box itself.
  if (event->type() == QEvent::KeyPress && IsPlainEnterKey(static_cast<QKeyEvent*>(event))) {
    event->accept();
    if (delegate_) delegate_->OnLoginFormSubmitted(this);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void LoginForm::Layout() {
  const int w = width();
  const int h = height();
  picture_->setGeometry(kLoginFormStyle.picture);
  login_field_->setGeometry(kLoginFormStyle.login_field);
  password_field_->setGeometry(kLoginFormStyle.password_field);

  // Both labels start where the first one must start to end on the line.
  const QSize login_label = login_label_->sizeHint();
  // A first label 60 wide starts at 265 - 60 = 205, and the password label starts at 205 too,
  // wherever it then ends.
  const int label_x = kLabelRight - login_label.width();
  login_label_->setGeometry(QRect(QPoint(label_x, kLoginLabelY), login_label));
  password_label_->setGeometry(
      QRect(QPoint(label_x, kPasswordLabelY), password_label_->sizeHint()));

  const QSize remember = remember_box_->sizeHint();
  remember_box_->setGeometry(QRect(QPoint(kFieldsX, kCheckBoxY), remember));
  const QSize auto_login = auto_login_box_->sizeHint();
  // Placed after the remember box's actual width, so a longer text moves it along: with a width of
  // 90 it starts at 270 + 90 + 12 = 372.
  auto_login_box_->setGeometry(
      QRect(QPoint(kFieldsX + remember.width() + kCheckBoxGap, kCheckBoxY), auto_login));

  // For a box 16 high the button's top is at 16 + 120 = 136.
  login_button_->setGeometry(
      QRect(QPoint(kFieldsX, auto_login.height() + kLoginButtonY), login_button_->sizeHint()));

  // Build makes both links or neither. On a form 480 wide, with find 70 and register 60 wide, find
  // starts at 390 and register at 318, ending at 378.
  if (find_password_link_ && register_link_) {
    const QSize find = find_password_link_->sizeHint();
    find_password_link_->setGeometry(
        QRect(QPoint(w - find.width() - kFindLinkRight, h - kLinksBottom), find));
    const QSize reg = register_link_->sizeHint();
    register_link_->setGeometry(
        QRect(QPoint(w - find.width() - reg.width() - kRegisterLinkRight, h - kLinksBottom), reg));
  }

  PlaceTip();
}

void LoginForm::UpdateAutoLoginBox() {
  // Only the enabled state changes here; the check mark outlives a busy spell.
  auto_login_box_->setEnabled(!busy_ && remember_box_->checked());
}

// Null commands suit a form without links, as GetPageAddress is what uses them and it is called
// for links.
PartnerLoginForm::PartnerLoginForm(LoginFormDelegate* delegate, BrindleThemeProvider& theme,
                                   QWidget* parent)
    : LoginForm(delegate, theme, nullptr, kPartnerLoginPicture, false, parent) {}

PartnerLoginForm::~PartnerLoginForm() {}

/*
 * Shows three password fields, checks what they hold and tells the result in a tip. A press on the
 * confirm button goes to owner_ as a command; the page answers by calling Validate, which either
 * shows an error or hands out the old and new password for sending. OnResult ends that round once
 * the service has answered. The confirm button follows the round: it is disabled by the press and
 * enabled again by a failed check or by OnResult. Copies of the passwords are wiped as soon as
 * they are no longer needed, and the fields are cleared on success and on destruction.
 */
#include "brindle/gui/account/change_password_dialog.h"

#include <algorithm>
#include <cwctype>

#include <QLabel>
#include <QLineEdit>

#include "brindle/gui/account/account_info.h"
#include "brindle/gui/account/account_page.h"
#include "brindle/gui/account/account_view_utils.h"
#include "brindle/gui/account/back_home_header_view.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/themes/account_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

const int kTipIntervalMs = 5000;
// Captions are right-aligned to end at x 132 and values start at x 142, which leaves a gap of 10
// between them.
const int kCaptionRight = 132;
const int kValueX = 142;
const int kFirstRowY = 70;
const int kRowGap = 18;
const int kMinPasswordLength = 6;
const int kMaxPasswordLength = 24;

// Both bounds are inclusive: 6 and 24 characters pass, 5 and 25 do not.
bool IsBadLength(const std::wstring& text) {
  const int length = CharacterCount(text);
  return length < kMinPasswordLength || length > kMaxPasswordLength;
}

// The field's text; the caller wipes it.
std::wstring FieldText(ImageTextfield* field) { return field->text().toStdWString(); }

}  // namespace

// The string is built on the first call and never deleted, so the returned reference stays valid
// until the process ends, even during static destruction.
const std::wstring& AllowedPasswordCharacters() {
  static const std::wstring* const kAllowed = [] {
    std::wstring* allowed =
        new std::wstring(L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // 33 to 126 is printable ASCII without the space (32). Letters and digits are already in the
    // literal, so only the other 32 characters are added: 33 is appended, 65 ('A') is skipped. The
    // set ends up with 94 characters, each once.
    for (wchar_t c = 33; c <= 126; ++c) {
      if (!iswalnum(c)) allowed->push_back(c);
    }
    return allowed;
  }();
  return *kAllowed;
}

bool IsAllowedPasswordText(const std::wstring& text) {
  return text.find_first_not_of(AllowedPasswordCharacters()) == std::wstring::npos;
}

// The first check that fails decides the answer, so one text with several problems gets one tip.
// With "ab c" as the new password the space is reported (PASSWORD_ILLEGAL), not the short length.
// The old password is held to the same characters and lengths as the new one.
PasswordCheck CheckPasswords(const std::wstring& old_password, const std::wstring& new_password,
                             const std::wstring& repeat) {
  // Emptiness is tested first because an empty text would pass the character check and then be
  // reported as a wrong length.
  if (old_password.empty() || new_password.empty() || repeat.empty()) return PASSWORD_EMPTY;
  if (!IsAllowedPasswordText(old_password) || !IsAllowedPasswordText(new_password) ||
      !IsAllowedPasswordText(repeat)) {
    return PASSWORD_ILLEGAL;
  }
  if (IsBadLength(old_password) || IsBadLength(new_password) || IsBadLength(repeat))
    return PASSWORD_LENGTH;
  // Testing the repeat first means PASSWORD_UNCHANGED is returned only when all three texts are
  // equal.
  if (new_password != repeat) return PASSWORD_MISMATCH;
  if (old_password == new_password) return PASSWORD_UNCHANGED;
  return PASSWORD_OK;
}

// `owner` must not be null, since its context is read at once. The widgets are children of the
// dialog, so Qt deletes them with it.
ChangePasswordDialog::ChangePasswordDialog(AccountPage* owner, QWidget* parent)
    : QWidget(parent), owner_(owner) {
  BrindleThemeProvider& theme = *owner->context().theme();
  login_caption_ = CreateAccountLabel(UiText(IDS_ACCOUNT_LOGIN_CAPTION), kAccountLabelColor, this);
  login_label_ = CreateAccountLabel(QString(), kAccountLabelColor, this);
  old_caption_ = CreateAccountLabel(UiText(IDS_PASSWORD_OLD_CAPTION), kAccountLabelColor, this);
  old_field_ = CreateAccountTextfield(theme, true, this);
  new_caption_ = CreateAccountLabel(UiText(IDS_PASSWORD_NEW_CAPTION), kAccountLabelColor, this);
  new_field_ = CreateAccountTextfield(theme, true, this);
  repeat_caption_ =
      CreateAccountLabel(UiText(IDS_PASSWORD_REPEAT_CAPTION), kAccountLabelColor, this);
  repeat_field_ = CreateAccountTextfield(theme, true, this);
  confirm_button_ = CreateAccountButton(theme, this, kAccountButton, UiText(IDS_PASSWORD_CONFIRM),
                                        kAccountButtonTextColor, this);
  header_ = new BackHomeHeaderView(owner->context(), this);
  header_->SetTexts(UiText(IDS_ACCOUNT_DIALOG_TITLE).toStdWString(),
                    UiText(IDS_ACCOUNT_CHANGE_PASSWORD).toStdWString());
  tip_host_ = new TipBubbleHost(theme, kTipIntervalMs, this);
  old_field_->setObjectName(QStringLiteral("password.old"));
  new_field_->setObjectName(QStringLiteral("password.new"));
  repeat_field_->setObjectName(QStringLiteral("password.repeat"));
  confirm_button_->setObjectName(QStringLiteral("password.confirm"));
  // Called for its side effect: the character set is built now instead of during the first check.
  AllowedPasswordCharacters();
}

// The fields still exist here, as QWidget's destructor deletes the children only after this body
// has run.
ChangePasswordDialog::~ChangePasswordDialog() { ClearFields(); }

// The label is placed here as well as in Layout(), because a new text changes its preferred size
// without causing a resize of the dialog.
void ChangePasswordDialog::SetAccount(int kind, const std::wstring& login_id) {
  kind_ = kind;
  login_id_ = login_id;
  login_label_->setText(QString::fromStdWString(login_id));
  PlaceAtPreferredSize(login_label_, kValueX, kFirstRowY);
  update();
}

// Either pointer may be null; that password is then checked and wiped but not handed out.
bool ChangePasswordDialog::Validate(std::wstring* old_password, std::wstring* new_password) {
  std::wstring old_text = FieldText(old_field_);
  std::wstring new_text = FieldText(new_field_);
  std::wstring repeat = FieldText(repeat_field_);
  const PasswordCheck check = CheckPasswords(old_text, new_text, repeat);
  // The repeat has served its purpose once compared, so it is wiped whatever the result.
  WipeSecret(&repeat);
  if (check == PASSWORD_OK) {
    ShowTip(UiText(IDS_PASSWORD_CHANGING), TIP_PROGRESS);
    confirm_button_->setEnabled(false);
    // After the swap the local holds the caller's former content, or still the password if the
    // pointer was null. The wipes below cover both cases.
    if (old_password) old_password->swap(old_text);
    if (new_password) new_password->swap(new_text);
    WipeSecret(&old_text);
    WipeSecret(&new_text);
    return true;
  }
  WipeSecret(&old_text);
  WipeSecret(&new_text);
  // PASSWORD_EMPTY has no case of its own: it takes the default and keeps this initial value.
  UiTextId tip = IDS_PASSWORD_EMPTY;
  switch (check) {
    case PASSWORD_ILLEGAL: tip = IDS_PASSWORD_ILLEGAL; break;
    case PASSWORD_LENGTH: tip = IDS_PASSWORD_LENGTH; break;
    case PASSWORD_MISMATCH: tip = IDS_PASSWORD_MISMATCH; break;
    case PASSWORD_UNCHANGED: tip = IDS_PASSWORD_UNCHANGED; break;
    default: break;
  }
  ShowTip(UiText(tip), TIP_ERROR);
  // Takes back the disabling done in ButtonPressed, so that the user can correct the fields and
  // try again.
  confirm_button_->setEnabled(true);
  update();
  return false;
}

// After a failure the fields keep their texts for another try. The button is enabled either way,
// which ends the wait begun by Validate.
void ChangePasswordDialog::OnResult(bool success) {
  if (success) {
    ShowTip(UiText(IDS_PASSWORD_CHANGED), TIP_SUCCESS);
    // The page lives until log-out: the passwords do not stay in it.
    ClearFields();
  } else {
    ShowTip(UiText(IDS_PASSWORD_CHANGE_FAILED), TIP_ERROR);
  }
  confirm_button_->setEnabled(true);
  update();
}

void ChangePasswordDialog::ClearFields() {
  for (ImageTextfield* field : {old_field_, new_field_, repeat_field_}) {
    if (!field) continue;
    if (QLineEdit* edit = field->line_edit()) {
      // Overwrite before clearing so the old characters are not left behind
      // in the field's buffer.
      edit->setText(QString(edit->text().size(), QChar(u'\0')));
    }
    field->SetText(QString());
  }
}

void ChangePasswordDialog::ShowTip(const QString& text, int kind) {
  tip_host_->setVisible(true);
  tip_host_->ShowTip(text, kind);
}

// Places the rows from top to bottom, each one caption height plus kRowGap below the last. With
// captions 16 high the rows start at 70, 104, 138 and 172, and the button at 206. A field taller
// than its caption does not move the rows below it.
void ChangePasswordDialog::Layout() {
  const int w = width();
  header_->setGeometry(0, 0, w, kChangePasswordStyle.header_height);
  tip_host_->setGeometry(kChangePasswordStyle.tip_x, kChangePasswordStyle.tip_y,
                         std::max(0, w - kChangePasswordStyle.tip_side_slack),
                         tip_host_->sizeHint().height());
  QLabel* captions[] = {login_caption_, old_caption_, new_caption_, repeat_caption_};
  QWidget* values[] = {login_label_, old_field_, new_field_, repeat_field_};
  int y = kFirstRowY;
  for (int row = 0; row < 4; ++row) {
    const QSize caption = captions[row]->sizeHint();
    captions[row]->setGeometry(kCaptionRight - caption.width(), y, caption.width(),
                               caption.height());
    if (row == 0) {
      PlaceAtPreferredSize(values[row], kValueX, y);
    } else {
      values[row]->setGeometry(kValueX, y - kChangePasswordStyle.field_lift, kTextfieldWidth,
                               values[row]->sizeHint().height());
    }
    y += caption.height() + kRowGap;
  }
  PlaceAtPreferredSize(confirm_button_, kValueX, y);
  // The limit is set at the first layout only; laid_out_ keeps later resizes from repeating it. It
  // equals the upper bound in IsBadLength.
  if (!laid_out_) {
    laid_out_ = true;
    for (ImageTextfield* field : {old_field_, new_field_, repeat_field_})
      field->SetMaxLength(kMaxPasswordLength);
  }
}

void ChangePasswordDialog::ButtonPressed(QAbstractButton* sender) {
  if (sender != confirm_button_) return;
  // Disabled before the command goes out, so a second press cannot start another change while the
  // first is pending.
  confirm_button_->setEnabled(false);
  if (owner_) owner_->OnDialogCommand(ACCOUNT_CHANGE_PASSWORD);
}

void ChangePasswordDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

/*
 * Lets the user enter an e-mail address and a code, checks both locally and shows how the requests
 * went. Free functions turn input or a service answer into an outcome of tip, go flag and state,
 * and Apply() puts that outcome on screen. A button press validates, locks the input and notifies
 * the owner, which validates again to fetch the texts and sends the request. The owner must then
 * report the answer through OnCodeRequested or OnVerifyResult, since those unlock the input or,
 * after success, keep it locked. state_ moves between idle, sent and done along the way.
 */
#include "brindle/gui/account/verify_email_dialog.h"

#include <algorithm>

#include <QLabel>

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
const int kCaptionRight = 132;
const int kValueX = 142;
const int kSendButtonX = kValueX + kTextfieldWidth + 10;
const int kFirstRowY = 70;
const int kRowGap = 18;
// This limits typing in both fields; the exact code length is checked separately in CheckVerify.
const int kMaxFieldLength = 64;
const int kCodeLength = 6;

// The service's answers the dialog tells apart.
const int kEmailHasBeenVerified = 101;
const int kEmailVerifyFailed = 103;
const int kEmailVerifyInnerException = 104;
const int kSendMobileInnerException = 106;
const int kVerifyCodeHighFrequency = 124;

// A state of -1 means that Apply() leaves the dialog's state alone. The local checks use it,
// because they only decide whether a request may start.
VerifyEmailOutcome Outcome(int tip, int kind, bool go, int state) {
  VerifyEmailOutcome outcome;
  outcome.tip = tip;
  outcome.tip_kind = kind;
  outcome.go = go;
  outcome.state = state;
  return outcome;
}

}  // namespace

bool IsValidEmailAddress(const std::wstring& text) {
  if (text.empty() || text.front() == L'@' || text.front() == L'.') return false;
  if (text.back() == L'@' || text.back() == L'.') return false;
  const auto ats = std::count(text.begin(), text.end(), L'@');
  const auto dots = std::count(text.begin(), text.end(), L'.');
  return ats == 1 && dots >= 1;
}

VerifyEmailOutcome CheckSendCode(const std::wstring& email) {
  // Empty input would fail the address check too; testing it first gives it a tip of its own.
  if (email.empty()) return Outcome(IDS_VERIFY_EMAIL_EMPTY, TIP_ERROR, false, -1);
  if (!IsValidEmailAddress(email)) return Outcome(IDS_VERIFY_EMAIL_INVALID, TIP_ERROR, false, -1);
  return Outcome(IDS_VERIFY_CODE_REQUESTING, TIP_PROGRESS, true, -1);
}

// Reports only the first problem found, the address before the code.
VerifyEmailOutcome CheckVerify(const std::wstring& email, const std::wstring& code) {
  if (email.empty()) return Outcome(IDS_VERIFY_EMAIL_EMPTY, TIP_ERROR, false, -1);
  if (!IsValidEmailAddress(email)) return Outcome(IDS_VERIFY_EMAIL_INVALID, TIP_ERROR, false, -1);
  // Only the number of characters counts here. Six go ahead; none and, say, five are both refused,
  // but with different tips.
  if (CharacterCount(code) == kCodeLength)
    return Outcome(IDS_VERIFY_VERIFYING, TIP_PROGRESS, true, -1);
  if (code.empty()) return Outcome(IDS_VERIFY_CODE_EMPTY, TIP_ERROR, false, -1);
  return Outcome(IDS_VERIFY_CODE_INVALID, TIP_ERROR, false, -1);
}

// Success needs both ok and code 0, so a failed call that carries code 0 ends in the default
// branch. Every outcome sets the idle state, since a sent code verifies nothing yet.
VerifyEmailOutcome CodeRequestOutcome(bool ok, int code) {
  if (ok && code == 0) return Outcome(IDS_VERIFY_CODE_SENT, TIP_SUCCESS, true, VERIFY_EMAIL_IDLE);
  switch (code) {
    case kSendMobileInnerException:
      return Outcome(IDS_VERIFY_CODE_SEND_FAILED, TIP_ERROR, false, VERIFY_EMAIL_IDLE);
    case kVerifyCodeHighFrequency:
      return Outcome(IDS_VERIFY_CODE_TOO_OFTEN, TIP_ERROR, false, VERIFY_EMAIL_IDLE);
    case kEmailHasBeenVerified:
      return Outcome(IDS_VERIFY_EMAIL_TAKEN, TIP_ERROR, false, VERIFY_EMAIL_IDLE);
    // The request is over (it failed, or the code is not one of these):
    // the tip that it is under way must not stay.
    default: return Outcome(IDS_VERIFY_CODE_SEND_FAILED, TIP_ERROR, false, VERIFY_EMAIL_IDLE);
  }
}

// Only success yields the done state. Each failure returns to idle, which replaces the sent state
// set by the button press and lets the user try again.
VerifyEmailOutcome VerifyOutcome(bool ok, int code) {
  if (ok && code == 0) return Outcome(IDS_VERIFY_DONE, TIP_SUCCESS, true, VERIFY_EMAIL_DONE);
  switch (code) {
    case kEmailHasBeenVerified:
      return Outcome(IDS_VERIFY_EMAIL_TAKEN, TIP_ERROR, false, VERIFY_EMAIL_IDLE);
    // The service's answer to a code that does not match: the user is told
    // what to do about it.
    case kEmailVerifyFailed:
      return Outcome(IDS_VERIFY_CODE_REJECTED, TIP_ERROR, false, VERIFY_EMAIL_IDLE);
    case kEmailVerifyInnerException:
      return Outcome(IDS_VERIFY_SERVER_ERROR, TIP_ERROR, false, VERIFY_EMAIL_IDLE);
    default: return Outcome(IDS_VERIFY_FAILED, TIP_ERROR, false, VERIFY_EMAIL_IDLE);
  }
}

VerifyEmailDialog::VerifyEmailDialog(AccountPage* owner, QWidget* parent)
    : QWidget(parent), owner_(owner) {
  BrindleThemeProvider& theme = *owner->context().theme();
  header_ = new BackHomeHeaderView(owner->context(), this);
  header_->SetTexts(UiText(IDS_ACCOUNT_DIALOG_TITLE).toStdWString(),
                    UiText(IDS_ACCOUNT_VERIFY_EMAIL).toStdWString());
  tip_host_ = new TipBubbleHost(theme, kTipIntervalMs, this);
  login_caption_ = CreateAccountLabel(UiText(IDS_VERIFY_ACCOUNT_CAPTION), kAccountLabelColor, this);
  login_label_ = CreateAccountLabel(QString(), kAccountLabelColor, this);
  email_caption_ = CreateAccountLabel(UiText(IDS_VERIFY_EMAIL_CAPTION), kAccountLabelColor, this);
  email_field_ = CreateAccountTextfield(theme, false, this);
  email_field_->SetTextColor(kAccountDarkTextColor);
  // Like every other button and caption of the account pages: a blue
  // button, and captions that read on the dark page.
  send_button_ = CreateAccountButton(theme, this, kAccountButton, UiText(IDS_VERIFY_SEND_MAIL),
                                     kAccountButtonTextColor, this);
  code_caption_ = CreateAccountLabel(UiText(IDS_VERIFY_CODE_CAPTION), kAccountLabelColor, this);
  code_field_ = CreateAccountTextfield(theme, false, this);
  code_field_->SetTextColor(kAccountDarkTextColor);
  verify_button_ = CreateAccountButton(theme, this, kAccountButton, UiText(IDS_ACCOUNT_VERIFY),
                                       kAccountButtonTextColor, this);
}

VerifyEmailDialog::~VerifyEmailDialog() {}

void VerifyEmailDialog::SetAccount(int kind, const std::wstring& login_id, bool email_verified) {
  kind_ = kind;
  login_id_ = login_id;
  login_label_->setText(QString::fromStdWString(login_id));
  // An account that is already verified starts in the done state with its input locked; otherwise
  // the dialog is idle and open for typing.
  state_ = email_verified ? VERIFY_EMAIL_DONE : VERIFY_EMAIL_IDLE;
  SetInputEnabled(!email_verified);
  Layout();
  update();
}

// Fields become read-only while buttons are disabled: the texts stay readable for GetEmail() and
// the second validation, yet no further request can be started by a click.
void VerifyEmailDialog::SetInputEnabled(bool enabled) {
  email_field_->SetReadOnly(!enabled);
  code_field_->SetReadOnly(!enabled);
  send_button_->setEnabled(enabled);
  verify_button_->setEnabled(enabled);
}

std::wstring VerifyEmailDialog::GetEmail() const { return email_field_->text().toStdWString(); }

void VerifyEmailDialog::Apply(const VerifyEmailOutcome& outcome) {
  // Negative values mean "no change" for the state and "no tip" for the tip.
  if (outcome.state >= 0) state_ = outcome.state;
  if (outcome.tip >= 0) {
    tip_host_->setVisible(true);
    tip_host_->ShowTip(UiText(static_cast<UiTextId>(outcome.tip)), outcome.tip_kind);
  }
}

// Locks the input when the request may go ahead and opens it when the check fails, so the user can
// correct the address. `email` may be null, as in ButtonPressed, and is written only on success.
bool VerifyEmailDialog::ValidateSendCode(std::wstring* email) {
  const std::wstring text = GetEmail();
  const VerifyEmailOutcome outcome = CheckSendCode(text);
  Apply(outcome);
  if (outcome.go && email) *email = text;
  SetInputEnabled(!outcome.go);
  update();
  return outcome.go;
}

bool VerifyEmailDialog::ValidateVerify(std::wstring* email, std::wstring* code) {
  const std::wstring text = GetEmail();
  const std::wstring code_text = code_field_->text().toStdWString();
  const VerifyEmailOutcome outcome = CheckVerify(text, code_text);
  Apply(outcome);
  // The caller's strings are left untouched when the check fails.
  if (outcome.go) {
    if (email) *email = text;
    if (code) *code = code_text;
  }
  SetInputEnabled(!outcome.go);
  update();
  return outcome.go;
}

void VerifyEmailDialog::OnCodeRequested(bool ok, int code) {
  Apply(CodeRequestOutcome(ok, code));
  // Unlocks after success and failure alike: the user now has to type the code, or ask for
  // another.
  SetInputEnabled(true);
  update();
}

void VerifyEmailDialog::OnVerifyResult(bool ok, int code) {
  const VerifyEmailOutcome outcome = VerifyOutcome(ok, code);
  Apply(outcome);
  // Apply() has just set the state. After success the input stays locked until SetAccount opens it
  // again; after a failure it is opened for another try.
  if (state_ == VERIFY_EMAIL_DONE) {
    send_button_->SetText(UiText(IDS_VERIFY_SEND_MAIL));
    SetInputEnabled(false);
  } else {
    SetInputEnabled(true);
  }
  update();
}

void VerifyEmailDialog::Layout() {
  const int w = width();
  header_->setGeometry(0, 0, w, kVerifyEmailStyle.header_height);
  // Keeps the width from going negative while the dialog is narrower than the slack.
  tip_host_->setGeometry(kVerifyEmailStyle.tip_x, kVerifyEmailStyle.tip_y,
                         std::max(0, w - kVerifyEmailStyle.tip_side_slack),
                         tip_host_->sizeHint().height());
  int y = kFirstRowY;
  QLabel* captions[] = {login_caption_, email_caption_, code_caption_};
  for (int row = 0; row < 3; ++row) {
    const QSize caption = captions[row]->sizeHint();
    captions[row]->setGeometry(kCaptionRight - caption.width(), y, caption.width(),
                               caption.height());
    if (row == 0) {
      PlaceAtPreferredSize(login_label_, kValueX, y);
    } else if (row == 1) {
      // Fields and the send button sit higher than their caption by field_lift, while the login
      // text shares the caption's y.
      email_field_->setGeometry(kValueX, y - kVerifyEmailStyle.field_lift, kTextfieldWidth,
                                email_field_->sizeHint().height());
      PlaceAtPreferredSize(send_button_, kSendButtonX, y - kVerifyEmailStyle.field_lift);
    } else {
      code_field_->setGeometry(kValueX, y - kVerifyEmailStyle.field_lift, kTextfieldWidth,
                               code_field_->sizeHint().height());
    }
    y += caption.height() + kRowGap;
  }
  // After the loop y is one row below the code field. With captions 16 pixels high the rows are at
  // 70, 104 and 138, and the button is at 172.
  PlaceAtPreferredSize(verify_button_, kValueX, y);
  // The flag makes later layouts skip the length limits, which need setting only once.
  if (!laid_out_) {
    laid_out_ = true;
    email_field_->SetMaxLength(kMaxFieldLength);
    code_field_->SetMaxLength(kMaxFieldLength);
  }
}

void VerifyEmailDialog::ButtonPressed(QAbstractButton* sender) {
  if (sender == send_button_) {
    if (!ValidateSendCode(nullptr)) return;
    // The state is set before the owner is told, so an answer that came back during the call would
    // not be overwritten. The same holds for the sent state below.
    state_ = VERIFY_EMAIL_IDLE;
    if (owner_) owner_->OnDialogCommand(ACCOUNT_REQUEST_EMAIL_CODE);
  } else if (sender == verify_button_) {
    if (!ValidateVerify(nullptr, nullptr)) return;
    state_ = VERIFY_EMAIL_SENT;
    if (owner_) owner_->OnDialogCommand(ACCOUNT_VERIFY_EMAIL);
  }
}

void VerifyEmailDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

#ifndef BRINDLE_GUI_ACCOUNT_VERIFY_EMAIL_DIALOG_H_
#define BRINDLE_GUI_ACCOUNT_VERIFY_EMAIL_DIALOG_H_

#include <string>

#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/button_listener.h"

class AccountPage;
class BackHomeHeaderView;
class BitmapButton;
class ImageTextfield;
class QLabel;
class TipBubbleHost;

// The dialog's state.
enum VerifyEmailState {
  VERIFY_EMAIL_IDLE = 0,
  VERIFY_EMAIL_SENT = 1,
  VERIFY_EMAIL_DONE = 2,
};

// Whether `text` looks like an e-mail address: not starting with "@" or
// ".", exactly one "@", at least one ".", not ending with "@" or ".".
bool IsValidEmailAddress(const std::wstring& text);

// What the checks of the dialog found, and what a result means: the tip (an
// IDS_ value, or -1 for none), its kind, whether the request may go and the
// state afterwards (-1: unchanged).
struct VerifyEmailOutcome {
  int tip = -1;
  int tip_kind = 0;
  bool go = false;
  int state = -1;
};
VerifyEmailOutcome CheckSendCode(const std::wstring& email);
VerifyEmailOutcome CheckVerify(const std::wstring& email, const std::wstring& code);
VerifyEmailOutcome CodeRequestOutcome(bool ok, int code);
VerifyEmailOutcome VerifyOutcome(bool ok, int code);

// The view laid over the phone account's page for attaching and verifying
// an e-mail address.
class VerifyEmailDialog : public QWidget, public ButtonListener {
  Q_OBJECT

 public:
  explicit VerifyEmailDialog(AccountPage* owner, QWidget* parent = nullptr);
  ~VerifyEmailDialog() override;

  void SetAccount(int kind, const std::wstring& login_id, bool email_verified);
  // The fields writable and the buttons enabled, or neither.
  void SetInputEnabled(bool enabled);
  std::wstring GetEmail() const;
  int GetState() const { return state_; }

  // Check the inputs, tip, and lock the inputs while a request may go.
  bool ValidateSendCode(std::wstring* email);
  bool ValidateVerify(std::wstring* email, std::wstring* code);
  void OnCodeRequested(bool ok, int code);
  void OnVerifyResult(bool ok, int code);

  ImageTextfield* email_field() const { return email_field_; }
  ImageTextfield* code_field() const { return code_field_; }
  BitmapButton* send_button() const { return send_button_; }
  BitmapButton* verify_button() const { return verify_button_; }
  QLabel* login_label() const { return login_label_; }
  QLabel* code_caption() const { return code_caption_; }
  BackHomeHeaderView* header() const { return header_; }
  TipBubbleHost* tip_host() const { return tip_host_; }

  void Layout();

  // ButtonListener:
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Shows an outcome's tip and takes its state.
  void Apply(const VerifyEmailOutcome& outcome);

  QLabel* login_caption_ = nullptr;
  QLabel* login_label_ = nullptr;
  QLabel* email_caption_ = nullptr;
  ImageTextfield* email_field_ = nullptr;
  BitmapButton* send_button_ = nullptr;
  QLabel* code_caption_ = nullptr;
  ImageTextfield* code_field_ = nullptr;
  BitmapButton* verify_button_ = nullptr;
  AccountPage* owner_;
  BackHomeHeaderView* header_ = nullptr;
  TipBubbleHost* tip_host_ = nullptr;
  int kind_ = 0;
  std::wstring login_id_;
  int state_ = VERIFY_EMAIL_IDLE;
  bool laid_out_ = false;

  DISALLOW_COPY_AND_ASSIGN(VerifyEmailDialog);
};

#endif  // BRINDLE_GUI_ACCOUNT_VERIFY_EMAIL_DIALOG_H_

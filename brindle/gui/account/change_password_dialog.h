#ifndef BRINDLE_GUI_ACCOUNT_CHANGE_PASSWORD_DIALOG_H_
#define BRINDLE_GUI_ACCOUNT_CHANGE_PASSWORD_DIALOG_H_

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

// What a password check found.
enum PasswordCheck {
  PASSWORD_OK,
  PASSWORD_EMPTY,
  PASSWORD_ILLEGAL,
  PASSWORD_LENGTH,
  PASSWORD_MISMATCH,
  PASSWORD_UNCHANGED,
};

// The characters a password may hold: every printable ASCII character but
// the space.
const std::wstring& AllowedPasswordCharacters();
// Whether every character of `text` is allowed (true for an empty text).
bool IsAllowedPasswordText(const std::wstring& text);
// The checks of the three fields, in the order the dialog tells them.
PasswordCheck CheckPasswords(const std::wstring& old_password, const std::wstring& new_password,
                             const std::wstring& repeat);

// The change-password view laid over an own account's page: it checks the
// three fields and hands old and new password to the page.
class ChangePasswordDialog : public QWidget, public ButtonListener {
  Q_OBJECT

 public:
  explicit ChangePasswordDialog(AccountPage* owner, QWidget* parent = nullptr);
  ~ChangePasswordDialog() override;

  void SetAccount(int kind, const std::wstring& login_id);

  // Checks the fields and shows the tip of the result. Valid: the confirm
  // button stays disabled and `old_password`/`new_password` get the texts
  // (the caller wipes them once sent). Otherwise the button is enabled again.
  bool Validate(std::wstring* old_password, std::wstring* new_password);

  // The service's answer: success clears the three fields.
  void OnResult(bool success);

  ImageTextfield* old_field() const { return old_field_; }
  ImageTextfield* new_field() const { return new_field_; }
  ImageTextfield* repeat_field() const { return repeat_field_; }
  BitmapButton* confirm_button() const { return confirm_button_; }
  QLabel* login_label() const { return login_label_; }
  BackHomeHeaderView* header() const { return header_; }
  TipBubbleHost* tip_host() const { return tip_host_; }

  void Layout();

  // ButtonListener:
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowTip(const QString& text, int kind);
  void ClearFields();

  QLabel* login_caption_ = nullptr;
  QLabel* login_label_ = nullptr;
  QLabel* old_caption_ = nullptr;
  ImageTextfield* old_field_ = nullptr;
  QLabel* new_caption_ = nullptr;
  ImageTextfield* new_field_ = nullptr;
  QLabel* repeat_caption_ = nullptr;
  ImageTextfield* repeat_field_ = nullptr;
  BitmapButton* confirm_button_ = nullptr;
  AccountPage* owner_;
  BackHomeHeaderView* header_ = nullptr;
  TipBubbleHost* tip_host_ = nullptr;
  int kind_ = 0;
  std::wstring login_id_;
  bool laid_out_ = false;

  DISALLOW_COPY_AND_ASSIGN(ChangePasswordDialog);
};

#endif  // BRINDLE_GUI_ACCOUNT_CHANGE_PASSWORD_DIALOG_H_

#ifndef BRINDLE_GUI_ACCOUNT_EMAIL_ACCOUNT_PAGE_H_
#define BRINDLE_GUI_ACCOUNT_EMAIL_ACCOUNT_PAGE_H_

#include <string>

#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/account/account_info.h"
#include "brindle/gui/account/account_page.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/frame/page_navigator.h"

class BitmapButton;
class BitmapRadioButton;
class ChangePasswordDialog;
class ImageTextfield;
class QLabel;

// The form of the e-mail account page: login id, nickname, gender, mobile
// number and service id.
class EmailAccountContentView : public QWidget, public ButtonListener, public LinkListener {
  Q_OBJECT

 public:
  explicit EmailAccountContentView(AccountPage* owner, QWidget* parent = nullptr);
  ~EmailAccountContentView() override;

  // Shows a profile and enables the save button.
  void SetAccountState(const AccountFormState& state);
  // What the form holds now (contact verified stays false).
  void GetAccountState(AccountFormState* state);
  void SetSaveEnabled(bool enabled);
  // CONTACT_ROW_LINK shows the link "添加验证手机", CONTACT_ROW_VALUE the
  // number; other values change nothing.
  void SetContactRowState(int state);

  QLabel* login_label() const { return login_label_; }
  Link* password_link() const { return password_link_; }
  ImageTextfield* nickname_field() const { return nickname_field_; }
  BitmapRadioButton* male_button() const { return male_button_; }
  BitmapRadioButton* female_button() const { return female_button_; }
  QLabel* mobile_label() const { return mobile_label_; }
  Link* mobile_link() const { return mobile_link_; }
  QLabel* user_id_label() const { return user_id_label_; }
  BitmapButton* save_button() const { return save_button_; }
  int contact_row_state() const { return mobile_row_state_; }

  void Layout();

  // ButtonListener:
  void ButtonPressed(QAbstractButton* sender) override;
  // LinkListener:
  void LinkClicked(Link* source, int event_flags) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* login_caption_ = nullptr;
  QLabel* login_label_ = nullptr;
  Link* password_link_ = nullptr;
  QLabel* nickname_caption_ = nullptr;
  ImageTextfield* nickname_field_ = nullptr;
  QLabel* gender_caption_ = nullptr;
  BitmapRadioButton* male_button_ = nullptr;
  BitmapRadioButton* female_button_ = nullptr;
  QLabel* mobile_caption_ = nullptr;
  QLabel* mobile_label_ = nullptr;
  Link* mobile_link_ = nullptr;
  QLabel* user_id_caption_ = nullptr;
  QLabel* user_id_label_ = nullptr;
  BitmapButton* save_button_ = nullptr;

  AccountPage* owner_;
  int kind_ = 0;
  std::wstring login_id_;
  std::wstring nickname_;
  int gender_ = 0;
  std::wstring mobile_;
  bool mobile_verified_ = false;
  int view_ = 0;
  std::wstring user_id_text_;
  int mobile_row_state_ = CONTACT_ROW_LINK;
  bool laid_out_ = false;

  DISALLOW_COPY_AND_ASSIGN(EmailAccountContentView);
};

// The account page of an own account whose login id is an e-mail address.
// Kept alive until log-out.
class EmailAccountPage : public AccountPage, public AppPage {
  Q_OBJECT

 public:
  EmailAccountPage();
  ~EmailAccountPage() override;

  // AppPage:
  bool ShouldKeepAlive() override;
  void SetParams(const NavigationParams* params) override;
  QWidget* GetView() override;

  // AccountPage:
  void OnDialogCommand(int command) override;
  void OnCommand(int command) override;
  void OnProfileDownloaded(bool ok, scoped_refptr<Protobuf::User> user) override;
  void OnSpaceInfoLoaded(bool ok, scoped_refptr<Protobuf::SpaceInfo> info) override;
  void OnProfileUploaded(bool ok, scoped_refptr<Protobuf::User> user) override;
  void OnPasswordUpdated(bool ok, int code) override;
  void OnEmailCodeRequested(bool ok, int code) override;
  void OnEmailVerified(bool ok, int code) override;

  EmailAccountContentView* form() const { return form_; }
  ChangePasswordDialog* password_dialog() const { return dialog_; }

  void Layout();

 protected:
  void CreateChildren() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ChangePassword();
  void SaveProfile();
  void ShowMainView(bool tip_visible);
  void ShowPasswordDialog();
  void HideAll();
  void ShowProfile(const Protobuf::User& user);

  EmailAccountContentView* form_ = nullptr;
  ChangePasswordDialog* dialog_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(EmailAccountPage);
};

#endif  // BRINDLE_GUI_ACCOUNT_EMAIL_ACCOUNT_PAGE_H_

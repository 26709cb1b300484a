#ifndef BRINDLE_GUI_ACCOUNT_OWN_ACCOUNT_PAGE_H_
#define BRINDLE_GUI_ACCOUNT_OWN_ACCOUNT_PAGE_H_

// What the pages of the service's own accounts (e-mail and phone login ids)
// share: the editable form and the change-password dialog.

#include <string>

#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/account/account_info.h"
#include "brindle/gui/account/account_page.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/frame/page_navigator.h"

class BitmapButton;
class BrindleThemeProvider;
class BitmapRadioButton;
class ChangePasswordDialog;
class ImageTextfield;
class QLabel;

// The form of an own account: login id, nickname, gender, one contact (the
// mobile number on the e-mail page, the e-mail address on the phone page)
// and the service id.
class OwnAccountContentView : public QWidget, public ButtonListener, public LinkListener {
  Q_OBJECT

 public:
  ~OwnAccountContentView() override;

  // Shows a profile and enables the save button.
  void SetAccountState(const AccountFormState& state);
  // What the form holds now (contact verified stays false; the view is the
  // one the form was given, which it does not show).
  void GetAccountState(AccountFormState* state);
  void SetSaveEnabled(bool enabled);
  // CONTACT_ROW_LINK shows the contact's link, CONTACT_ROW_VALUE its value;
  // other values change nothing.
  void SetContactRowState(int state);
  // Shows `text` as the contact's value.
  void SetContactText(const std::wstring& text);

  AccountContact contact() const { return contact_; }
  QLabel* login_label() const { return login_label_; }
  Link* password_link() const { return password_link_; }
  ImageTextfield* nickname_field() const { return nickname_field_; }
  BitmapRadioButton* male_button() const { return male_button_; }
  BitmapRadioButton* female_button() const { return female_button_; }
  QLabel* contact_label() const { return contact_label_; }
  Link* contact_link() const { return contact_link_; }
  QLabel* user_id_label() const { return user_id_label_; }
  BitmapButton* save_button() const { return save_button_; }
  int contact_row_state() const { return contact_row_state_; }

  void Layout();

  // ButtonListener:
  void ButtonPressed(QAbstractButton* sender) override;
  // LinkListener:
  void LinkClicked(Link* source, int event_flags) override;

 protected:
  // `owner` may be null (a form on its own): its commands then go nowhere.
  OwnAccountContentView(BrindleThemeProvider& theme, AccountPage* owner, AccountContact contact,
                        QWidget* parent);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const AccountContact contact_;
  QLabel* login_caption_ = nullptr;
  QLabel* login_label_ = nullptr;
  Link* password_link_ = nullptr;
  QLabel* nickname_caption_ = nullptr;
  ImageTextfield* nickname_field_ = nullptr;
  QLabel* gender_caption_ = nullptr;
  BitmapRadioButton* male_button_ = nullptr;
  BitmapRadioButton* female_button_ = nullptr;
  QLabel* contact_caption_ = nullptr;
  QLabel* contact_label_ = nullptr;
  Link* contact_link_ = nullptr;
  QLabel* user_id_caption_ = nullptr;
  QLabel* user_id_label_ = nullptr;
  BitmapButton* save_button_ = nullptr;

  AccountPage* owner_;
  // What the form was given, with what the user changed since: the view
  // (not shown) goes back as stored unless it changed.
  AccountFormState state_;
  int contact_row_state_ = CONTACT_ROW_LINK;
  bool laid_out_ = false;

  DISALLOW_COPY_AND_ASSIGN(OwnAccountContentView);
};

// The e-mail page's form: the mobile number is its contact.
class EmailAccountContentView : public OwnAccountContentView {
  Q_OBJECT

 public:
  EmailAccountContentView(BrindleThemeProvider& theme, AccountPage* owner,
                          QWidget* parent = nullptr)
      : OwnAccountContentView(theme, owner, CONTACT_MOBILE, parent) {}
  QLabel* mobile_label() const { return contact_label(); }
  Link* mobile_link() const { return contact_link(); }
};

// The phone page's form: the e-mail address is its contact.
class PhoneAccountContentView : public OwnAccountContentView {
  Q_OBJECT

 public:
  PhoneAccountContentView(BrindleThemeProvider& theme, AccountPage* owner,
                          QWidget* parent = nullptr)
      : OwnAccountContentView(theme, owner, CONTACT_EMAIL, parent) {}
  QLabel* email_label() const { return contact_label(); }
  Link* email_link() const { return contact_link(); }
};

// The base of the e-mail and phone account pages: the form, the
// change-password dialog, saving and the password change. Kept alive until
// log-out.
class OwnAccountPage : public AccountPage, public AppPage {
  Q_OBJECT

 public:
  ~OwnAccountPage() override;

  // AppPage:
  bool ShouldKeepAlive() override;
  QWidget* GetView() override;

  // AccountPage:
  void OnProfileDownloaded(bool ok, scoped_refptr<Protobuf::User> user) override;
  void OnSpaceInfoLoaded(bool ok, scoped_refptr<Protobuf::SpaceInfo> info) override;
  void OnProfileUploaded(bool ok, scoped_refptr<Protobuf::User> user) override;
  void OnPasswordUpdated(bool ok, int code) override;

  OwnAccountContentView* own_form() const { return form_; }
  ChangePasswordDialog* password_dialog() const { return password_dialog_; }

 protected:
  OwnAccountPage(const PageContext& context, AccountContact contact);

  // Makes the common children, puts `form` (a child of the page) above
  // them, then makes the hidden dialog.
  void CreateOwnChildren(OwnAccountContentView* form);

  // Commands both pages share (0, 2, 3, 5, 6); false for others.
  bool HandleCommonCommand(AccountPageCommand command);
  // The main view; the tip host shown or not. Pages add their own views.
  virtual void ShowMainView(bool tip_visible);
  // Shows only the password dialog.
  virtual void ShowPasswordDialog();
  // Hides every child.
  virtual void HideAll();
  // Sets the visibility of header, form, avatar and space view.
  void SetMainViewVisible(bool visible);

  void SaveProfile();
  // A save the service refused (or that failed) is undone in the form.
  void UndoRefusedSave();
  void ChangePassword();
  // Takes a profile into the copy and the form.
  virtual void ShowProfile(const Protobuf::User& user);

  // Lays out the children; `tip_x` is the tip host's x, also its right
  // margin, and `tip_y` its y.
  void LayOutChildren(const AccountFormPlace& place);

  void resizeEvent(QResizeEvent* event) override;
  virtual void Layout() = 0;

 private:
  const AccountContact contact_;
  OwnAccountContentView* form_ = nullptr;
  ChangePasswordDialog* password_dialog_ = nullptr;
  // What the last save sent.
  AccountFormState saving_;

  DISALLOW_COPY_AND_ASSIGN(OwnAccountPage);
};

#endif  // BRINDLE_GUI_ACCOUNT_OWN_ACCOUNT_PAGE_H_

#ifndef BRINDLE_GUI_ACCOUNT_PARTNER_ACCOUNT_PAGE_H_
#define BRINDLE_GUI_ACCOUNT_PARTNER_ACCOUNT_PAGE_H_

// The account pages of the two partner services' accounts: the profile
// shown read-only, links to the partner's account-management web page.

#include <string>

#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/account/account_info.h"
#include "brindle/gui/account/account_page.h"
#include "brindle/gui/frame/page_navigator.h"

class Link;
class QLabel;

// The read-only form of a partner account. Its three links open the web
// page of the setting `manage_url_key`, or nothing without it.
class PartnerAccountContentView : public QWidget {
  Q_OBJECT

 public:
  ~PartnerAccountContentView() override;

  // Shows the profile (its gender as PartnerGenderOf gives it).
  void SetAccountState(const AccountInfo& info);
  // CONTACT_ROW_LINK shows a contact's link, CONTACT_ROW_VALUE its value.
  void SetContactRowStates(int email_state, int mobile_state);

  QLabel* login_label() const { return login_label_; }
  Link* manage_link() const { return manage_link_; }
  QLabel* source_label() const { return source_label_; }
  QLabel* nickname_label() const { return nickname_label_; }
  QLabel* gender_label() const { return gender_label_; }
  QLabel* email_label() const { return email_label_; }
  Link* email_link() const { return email_link_; }
  QLabel* mobile_label() const { return mobile_label_; }
  Link* mobile_link() const { return mobile_link_; }
  QLabel* user_id_label() const { return user_id_label_; }

  void Layout();

 protected:
  PartnerAccountContentView(AccountPage* owner, const char* manage_url_key, QWidget* parent);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* login_caption_ = nullptr;
  QLabel* login_label_ = nullptr;
  Link* manage_link_ = nullptr;
  QLabel* source_caption_ = nullptr;
  QLabel* source_label_ = nullptr;
  QLabel* nickname_caption_ = nullptr;
  QLabel* nickname_label_ = nullptr;
  QLabel* gender_caption_ = nullptr;
  QLabel* gender_label_ = nullptr;
  QLabel* email_caption_ = nullptr;
  QLabel* email_label_ = nullptr;
  Link* email_link_ = nullptr;
  QLabel* mobile_caption_ = nullptr;
  QLabel* mobile_label_ = nullptr;
  Link* mobile_link_ = nullptr;
  QLabel* user_id_caption_ = nullptr;
  QLabel* user_id_label_ = nullptr;
  AccountPage* owner_;
  int email_row_state_ = CONTACT_ROW_LINK;
  int mobile_row_state_ = CONTACT_ROW_LINK;

  DISALLOW_COPY_AND_ASSIGN(PartnerAccountContentView);
};

class KorvexAccountContentView : public PartnerAccountContentView {
  Q_OBJECT

 public:
  explicit KorvexAccountContentView(AccountPage* owner, QWidget* parent = nullptr)
      : PartnerAccountContentView(owner, "manage_korvex_url", parent) {}
};

class MirvelAccountContentView : public PartnerAccountContentView {
  Q_OBJECT

 public:
  explicit MirvelAccountContentView(AccountPage* owner, QWidget* parent = nullptr)
      : PartnerAccountContentView(owner, "manage_mirvel_url", parent) {}
};

// What the two partner pages share. Kept alive until log-out.
class PartnerAccountPage : public AccountPage, public AppPage {
  Q_OBJECT

 public:
  ~PartnerAccountPage() override;

  // AppPage: "MainView" brings the main view back (tip host hidden).
  bool ShouldKeepAlive() override;
  void SetParams(const NavigationParams* params) override;
  QWidget* GetView() override;

  // AccountPage: the results a partner page has no use for do nothing.
  void OnDialogCommand(AccountDialogCommand command) override;
  void OnCommand(AccountPageCommand command) override;
  void OnProfileDownloaded(bool ok, scoped_refptr<Protobuf::User> user) override;
  void OnSpaceInfoLoaded(bool ok, scoped_refptr<Protobuf::SpaceInfo> info) override;
  void OnProfileUploaded(bool ok, scoped_refptr<Protobuf::User> user) override;
  void OnPasswordUpdated(bool ok, int code) override;
  void OnEmailCodeRequested(bool ok, int code) override;
  void OnEmailVerified(bool ok, int code) override;

  PartnerAccountContentView* partner_form() const { return form_; }

 protected:
  // `can_change_avatar`: the page offers the avatar change.
  PartnerAccountPage(const PageContext& context, bool can_change_avatar);

  // Makes the common children and puts `form` (a child of the page) above
  // them.
  void CreatePartnerChildren(PartnerAccountContentView* form);
  void ShowMainView(bool tip_visible);

  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();

  const bool can_change_avatar_;
  PartnerAccountContentView* form_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(PartnerAccountPage);
};

// The page of a Korvex account: profile and avatar, avatar changes.
class KorvexAccountPage : public PartnerAccountPage {
  Q_OBJECT

 public:
  explicit KorvexAccountPage(const PageContext& context);
  ~KorvexAccountPage() override;

 protected:
  void CreateChildren() override;

 private:
  DISALLOW_COPY_AND_ASSIGN(KorvexAccountPage);
};

// The page of a Mirvel account: the profile and the default avatar only.
class MirvelAccountPage : public PartnerAccountPage {
  Q_OBJECT

 public:
  explicit MirvelAccountPage(const PageContext& context);
  ~MirvelAccountPage() override;

  // Never asked for; nothing to do.
  void OnPhotoUploaded(bool ok, int code) override;

 protected:
  void CreateChildren() override;

 private:
  DISALLOW_COPY_AND_ASSIGN(MirvelAccountPage);
};

#endif  // BRINDLE_GUI_ACCOUNT_PARTNER_ACCOUNT_PAGE_H_

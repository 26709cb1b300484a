#ifndef BRINDLE_GUI_ACCOUNT_EMAIL_ACCOUNT_PAGE_H_
#define BRINDLE_GUI_ACCOUNT_EMAIL_ACCOUNT_PAGE_H_

#include "base/basictypes.h"
#include "brindle/gui/account/own_account_page.h"

// The account page of an own account whose login id is an e-mail address.
class EmailAccountPage : public OwnAccountPage {
  Q_OBJECT

 public:
  explicit EmailAccountPage(const PageContext& context);
  ~EmailAccountPage() override;

  // AppPage: "MainView" brings the main view back (tip host hidden),
  // "VerifyPhone" opens the verify-mobile web page.
  void SetParams(const NavigationParams* params) override;

  // AccountPage:
  void OnDialogCommand(AccountDialogCommand command) override;
  void OnCommand(AccountPageCommand command) override;
  void OnEmailCodeRequested(bool ok, int code) override;
  void OnEmailVerified(bool ok, int code) override;

  EmailAccountContentView* form() const { return form_; }

 protected:
  void CreateChildren() override;
  void Layout() override;

 private:
  EmailAccountContentView* form_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(EmailAccountPage);
};

#endif  // BRINDLE_GUI_ACCOUNT_EMAIL_ACCOUNT_PAGE_H_

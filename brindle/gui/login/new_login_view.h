#ifndef BRINDLE_GUI_LOGIN_NEW_LOGIN_VIEW_H_
#define BRINDLE_GUI_LOGIN_NEW_LOGIN_VIEW_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QSize>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/login/login_form.h"
#include "brindle/gui/repeat_timer.h"
#include "brindle/gui/themes/theme_image.h"
#include "core/account/account_manager.h"
#include "core/proto/message_ref.h"

class BitmapButton;
class SettingsStore;

// The first thing the main window shows: the login panel with a tab and a
// form for each kind of account (the service's own, Korvex). It fills in the
// last account, shows a placeholder in the password box when the data layer
// remembers the password, may log in by itself, checks the fields, logs in
// through the data layer and shows what failed, or hands over to the main
// panes. UI thread.
//
// The remembered password never reaches the view: the last account's token
// is a marker that a password is kept. A submit whose password box still
// holds the placeholder, for the remembered kind and login id, logs in with
// the token; the data layer reads the password itself (status 6 when none is
// kept). The placeholder is never sent as a password: when the token is
// dropped, the boxes holding it are emptied, and without a usable token it
// counts as an empty password.
class NewLoginView : public QWidget, public ButtonListener, public LoginFormDelegate {
  Q_OBJECT

 public:
  // Runs when a log-in succeeded, after the profile was asked for: the
  // client view hides the login view and builds its panes.
  typedef std::function<void()> LoginDoneHandler;

  // A log-in that has not been answered this long says in the form's tip
  // that it is signing in, until the answer comes.
  static const int kSigningInTipDelayMs = 1000;

  // Reads "login_type" and asks the data layer for the last account;
  // |context|: the data layer, the profile and the hub reached after a
  // log-in.
  NewLoginView(const PageContext& context, LoginDoneHandler on_login_done,
               QWidget* parent = nullptr);
  ~NewLoginView() override;

  // The theme images the view and its forms paint when first shown, in the
  // order it asks for them: the start-up decodes them beforehand.
  static std::vector<ThemeImage> ThemeImagesShownFirst();

  // True for the window made after a log-out: the last account is filled in
  // but not logged in. Set right after construction.
  void SetSuppressAutoLogin(bool suppress) { suppress_auto_login_ = suppress; }

  // Shows the form of |kind| (LoginKind); ignored while busy.
  void SelectKind(int kind);
  int current_kind() const { return current_kind_; }
  bool busy() const { return busy_; }
  // "login_type" as read (false until it is).
  bool auto_login_setting() const { return auto_login_setting_.value_or(false); }
  // Whether a remembered password may still be used.
  bool has_token() const { return !token_.empty(); }
  // The data layer answered with the last account (the forms are filled).
  bool last_account_answered() const { return last_account_answered_; }

  LoginForm* form(int kind) const;
  LoginForm* current_form() const { return form(current_kind_); }
  BitmapButton* own_tab() const { return own_tab_; }
  BitmapButton* partner_tab() const { return partner_tab_; }
  BitmapButton* close_button() const { return close_button_; }
  QLabel* title_label() const { return title_label_; }
  // The timer of the signing-in tip; tests hand in a fake clock's timer.
  void set_signing_in_timer(std::unique_ptr<OneShotTimer> timer) {
    signing_in_timer_ = std::move(timer);
  }

  QSize sizeHint() const override;

  // ButtonListener: the tabs and the close button.
  void ButtonPressed(QAbstractButton* sender) override;
  // LoginFormDelegate: checks the form and, when it passes, logs in.
  void OnLoginFormSubmitted(LoginForm* form) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The data layer's answers.
  void OnLastAccount(const std::wstring& login_id, const std::string& account_type,
                     const std::string& token);
  void OnLoginResult(Brindle::AccountManager::LoginStatus status,
                     scoped_refptr<Protobuf::Account> account);

  // Fills |kind|'s form with the remembered login id and |token| (and
  // submits when it may log in by itself).
  void FillForm(int kind, const std::string& token);
  // Whether either form holds a login id or a password.
  bool UserHasTyped() const;
  // Logs in with the current form's fields.
  void Login(const QString& login_id, const QString& password);
  // Whether the token may stand for the password of |login_id| in the
  // current kind.
  bool CanUseToken(const QString& login_id) const;
  // Forgets the token and empties every password box holding the placeholder.
  void DropToken();
  void Layout();
  // The log-in is still waiting for the service: the form says so.
  void ShowSigningIn();
  // "login_type" is 1 (read at the first call).
  bool AutoLoginSetting();

  const PageContext context_;
  LoginDoneHandler on_login_done_;
  scoped_refptr<SettingsStore> system_settings_;
  // Whether "login_type" is 1, read once, when first needed: the answer of
  // the last account (or a log-in's) comes after the account database is
  // open, so the read never holds the first paint up while the database is
  // made or checked.
  std::optional<bool> auto_login_setting_;
  bool suppress_auto_login_ = false;
  int current_kind_ = 0;
  bool busy_ = false;
  bool painted_ = false;
  bool last_account_answered_ = false;
  // A log-in was asked for (the last account no longer fills the forms).
  bool login_started_ = false;
  // The log-in running uses the token.
  bool token_login_ = false;
  QString last_login_id_;
  int remembered_kind_ = 0;
  QString remembered_login_id_;
  // Not a secret: the data layer's marker that it keeps the password.
  std::string token_;

  QWidget* background_ = nullptr;
  QLabel* title_label_ = nullptr;
  BitmapButton* close_button_ = nullptr;
  BitmapButton* own_tab_ = nullptr;
  BitmapButton* partner_tab_ = nullptr;
  LoginForm* own_form_ = nullptr;
  PartnerLoginForm* partner_form_ = nullptr;
  std::unique_ptr<OneShotTimer> signing_in_timer_;

  base::WeakPtrFactory<NewLoginView> weak_factory_;

  DISALLOW_COPY_AND_ASSIGN(NewLoginView);
};

// Makes the login view as the first pane of the main window's client view
// |client|, covering it, with automatic log-in suppressed for a re-login
// window; |on_login_done| is the client view's hand-over.
NewLoginView* CreateLoginPane(const PageContext& context, QWidget* client, bool relogin,
                              NewLoginView::LoginDoneHandler on_login_done);

#endif  // BRINDLE_GUI_LOGIN_NEW_LOGIN_VIEW_H_

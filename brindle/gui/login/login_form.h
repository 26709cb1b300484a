#ifndef BRINDLE_GUI_LOGIN_LOGIN_FORM_H_
#define BRINDLE_GUI_LOGIN_LOGIN_FORM_H_

#include <QSize>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/themes/theme_image.h"
#include "brindle/gui/tip_host.h"

class BitmapButton;
class BrindleThemeProvider;
class BitmapCheckBox;
class ImageTextfield;
class ImageView;
class LoginForm;
class QLabel;
class ShellCommands;
class TimedTipHost;

// Told when a form is submitted: its login button, or Enter anywhere in it.
class LoginFormDelegate {
 public:
  virtual void OnLoginFormSubmitted(LoginForm* form) = 0;

 protected:
  virtual ~LoginFormDelegate() {}
};

// The login form of the service's own accounts: a picture, the login id and
// password fields, "记住密码" and "自动登录", the login button, the "注册帐号"
// and "找回密码" links (addresses from "data/config.json") and a tip for its
// messages. It checks nothing itself: the delegate gets the submit.
class LoginForm : public QWidget, public ButtonListener, public LinkListener {
  Q_OBJECT

 public:
  // How long a tip stays when the user does nothing: every tip of the form
  // but the lasting one tells why a log-in was refused. It goes earlier
  // when the user types into a field or submits again.
  static constexpr int kTipTime = kRefusalTipMs;

  // |theme|: the form's images, fonts and cursors (not owned; outlives it).
  // |commands|: the shell's, through which the links' addresses are read
  // (null: the links have none).
  LoginForm(LoginFormDelegate* delegate, BrindleThemeProvider& theme, ShellCommands* commands,
            QWidget* parent = nullptr);
  ~LoginForm() override;

  QString login_id() const;
  QString password() const;
  // Sets both fields.
  void SetFields(const QString& login_id, const QString& password);
  // Empties the password box when it holds |text|; whether it did.
  bool ClearPasswordIf(const QString& text);

  // From code: "记住密码" = remember; "自动登录" enabled when remember,
  // checked when remember and auto_login.
  void SetCheckBoxes(bool remember, bool auto_login);
  bool remember_checked() const;
  bool auto_login_checked() const;

  // While a log-in runs: fields read-only on the busy background, the login
  // button and "记住密码" disabled, "自动登录" disabled.
  void SetBusy(bool busy);
  bool busy() const { return busy_; }

  // Shows |text| in the form's tip, sized to show it whole, for a while or
  // until the user types; empty hides the tip.
  void ShowTip(const QString& text);
  // Shows |text| in the tip until the next ShowTip.
  void ShowLastingTip(const QString& text);

  ImageTextfield* login_field() const { return login_field_; }
  ImageTextfield* password_field() const { return password_field_; }
  BitmapCheckBox* remember_box() const { return remember_box_; }
  BitmapCheckBox* auto_login_box() const { return auto_login_box_; }
  BitmapButton* login_button() const { return login_button_; }
  TimedTipHost* tip_host() const { return tip_host_; }
  Link* register_link() const { return register_link_; }
  Link* find_password_link() const { return find_password_link_; }

  QSize sizeHint() const override;

  // ButtonListener.
  void ButtonPressed(QAbstractButton* sender) override;
  // LinkListener: opens the link's address, when it has one.
  void LinkClicked(Link* source, int event_flags) override;

 protected:
  // |picture|: the form's picture; |with_links|: the two web-page links.
  LoginForm(LoginFormDelegate* delegate, BrindleThemeProvider& theme, ShellCommands* commands,
            const ThemeImage& picture, bool with_links, QWidget* parent);

  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build(const ThemeImage& picture, bool with_links);
  void Layout();
  // Places the tip at its size: its pointer's side stays where it is, the
  // tip grows to the left and down.
  void PlaceTip();
  void UpdateAutoLoginBox();
  // A link with |text| whose address is the page address under |key|.
  Link* AddLink(const QString& text, const char* key);
  // The web page address under |key| of "data/config.json".
  bool GetPageAddress(const char* key, QString* address) const;

  LoginFormDelegate* delegate_;
  BrindleThemeProvider& theme_;
  ShellCommands* const commands_;
  bool busy_ = false;
  ImageView* picture_ = nullptr;
  ImageTextfield* login_field_ = nullptr;
  ImageTextfield* password_field_ = nullptr;
  QLabel* login_label_ = nullptr;
  QLabel* password_label_ = nullptr;
  BitmapCheckBox* remember_box_ = nullptr;
  BitmapCheckBox* auto_login_box_ = nullptr;
  BitmapButton* login_button_ = nullptr;
  Link* register_link_ = nullptr;
  Link* find_password_link_ = nullptr;
  TimedTipHost* tip_host_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(LoginForm);
};

// The form of Korvex accounts: its own picture, no links.
class PartnerLoginForm : public LoginForm {
  Q_OBJECT

 public:
  PartnerLoginForm(LoginFormDelegate* delegate, BrindleThemeProvider& theme,
                   QWidget* parent = nullptr);
  ~PartnerLoginForm() override;

 private:
  DISALLOW_COPY_AND_ASSIGN(PartnerLoginForm);
};

#endif  // BRINDLE_GUI_LOGIN_LOGIN_FORM_H_

/*
 * Runs the login panel from the first paint to the hand-over after a successful log-in. The
 * constructor builds both forms and then asks for the last account; OnLastAccount fills a form
 * through FillForm, which may submit it just as a click would. Each submit goes through
 * OnLoginFormSubmitted to Login, and OnLoginResult either hands over or shows the reason for the
 * refusal. The token, the remembered kind and the remembered login id together decide whether the
 * placeholder counts as a password, and busy_ keeps the current form fixed while a log-in runs.
 */
#include "brindle/gui/login/new_login_view.h"

#include <utility>

#include <QPainter>
#include <QPalette>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/brindle_version.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/user_profile_model.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/dialogs/dialog_skin.h"
#include "brindle/gui/frame/deployment_settings.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/login/login_rules.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/login_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/timed_tip_view.h"
#include "core/runtime/brindle_thread.h"

namespace {

// Names what a user touches in |form|, unique in the window through |prefix|.
void NameFormParts(LoginForm* form, const QString& prefix) {
  // With the prefix "login.own." this field is named "login.own.id", while its twin in the partner
  // form is "login.partner.id".
  form->login_field()->setObjectName(prefix + "id");
  form->password_field()->setObjectName(prefix + "password");
  form->remember_box()->setObjectName(prefix + "remember");
  form->auto_login_box()->setObjectName(prefix + "auto");
  form->login_button()->setObjectName(prefix + "submit");
  form->tip_host()->setObjectName(prefix + "tip");
}

const int kViewWidth = 780;
const int kViewHeight = 560;
// The offsets from here down are measured from the top left corner of the form panel, except the
// close button's, which counts from the panel's right edge.
const QPoint kTitleOffset(9, 4);
const int kCloseRightOffset = 28;
const int kCloseTop = 6;
const QSize kCloseSize(20, 20);
const int kTabsTop = 30;
const int kFormsTop = 60;

// Written as 1 or 0 after a successful log-in; AutoLoginSetting takes a value other than 1 as off.
const char kLoginTypeKey[] = "login_type";

BitmapButton* MakeTab(BrindleThemeProvider& theme, ButtonListener* listener, const QFont& font,
                      const ThemeImage& icon, const QString& text, QWidget* parent) {
  BitmapButton* tab = new BitmapButton(theme, listener, kLoginTab, parent);
  tab->SetIcon(icon);
  tab->SetFont(font);
  tab->SetTextColor(kLoginTabTextColor);
  tab->SetText(text);
  return tab;
}

}  // namespace

NewLoginView::NewLoginView(const PageContext& context, LoginDoneHandler on_login_done,
                           QWidget* parent)
    : QWidget(parent),
      context_(context),
      on_login_done_(std::move(on_login_done)),
      signing_in_timer_(CreateQtOneShotTimer()),
      weak_factory_(this) {
  // Created before its siblings so that it lies beneath them: Qt stacks later children on top.
  background_ = new QWidget(this);

  const QFont& bold = context_.theme()->GetDefaultBoldFont();
  title_label_ = CreatePlainLabel(UiText(IDS_LOGIN_TITLE), bold, kLoginTitleColor, this);

  close_button_ = new BitmapButton(*context_.theme(), this, kDialogCloseButton, this);
  close_button_->setAccessibleName(UiText(IDS_TOP_BAR_CLOSE));

  own_tab_ = MakeTab(*context_.theme(), this, bold, kLoginOwnAccountTabIcon,
                     UiText(IDS_LOGIN_OWN_ACCOUNT_TAB), this);
  partner_tab_ = MakeTab(*context_.theme(), this, bold, kLoginPartnerTabIcon, QString(), this);

  own_form_ = new LoginForm(this, *context_.theme(), context_.commands(), this);
  partner_form_ = new PartnerLoginForm(this, *context_.theme(), this);
  NameFormParts(own_form_, QStringLiteral("login.own."));
  NameFormParts(partner_form_, QStringLiteral("login.partner."));
  partner_form_->setVisible(false);
  // Together with the hidden partner form this matches the initial current_kind_ of 0, the state
  // SelectKind(LOGIN_KIND_OWN) would leave.
  own_tab_->setEnabled(false);

  system_settings_ = context_.data().layer()->CreateConfiguration(false);

  resize(sizeHint());
  // Asked for last, when the forms the answer fills exist. The weak pointer drops an answer that
  // comes after the view is gone.
  context_.data().layer()->GetLastAccount(
      base::BindWeak(weak_factory_.GetWeakPtr(), &NewLoginView::OnLastAccount));
}

// static
std::vector<ThemeImage> NewLoginView::ThemeImagesShownFirst() {
  return {kDialogCloseButton,
          kLoginTab,
          kLoginOwnAccountTabIcon,
          kLoginPartnerTabIcon,
          kLoginField,
          kLoginCheckBox,
          kLoginPicture,
          kLoginButton,
          kLoginFieldBusy,
          kPartnerLoginPicture,
          kLoginViewBackground,
          kLoginFormPanel};
}

// The timer's callback holds a plain `this`, so it must not fire once destruction has begun.
NewLoginView::~NewLoginView() { signing_in_timer_->Disarm(); }

// A kind other than LOGIN_KIND_PARTNER gives the own form, so the result is not null once the
// constructor has made both.
LoginForm* NewLoginView::form(int kind) const {
  return kind == LOGIN_KIND_PARTNER ? partner_form_ : own_form_;
}

void NewLoginView::SelectKind(int kind) {
  // OnLoginResult unlocks whatever current_form() is by then. Switching during a log-in would
  // leave the submitted form locked and put the message in the wrong one.
  if (busy_) return;
  const bool partner = kind == LOGIN_KIND_PARTNER;
  current_kind_ = partner ? LOGIN_KIND_PARTNER : LOGIN_KIND_OWN;
  own_form_->setVisible(!partner);
  partner_form_->setVisible(partner);
  // The selected tab is the disabled one.
  own_tab_->setEnabled(partner);
  partner_tab_->setEnabled(!partner);
}

QSize NewLoginView::sizeHint() const { return QSize(kViewWidth, kViewHeight); }

void NewLoginView::ButtonPressed(QAbstractButton* sender) {
  if (sender == own_tab_) {
    SelectKind(LOGIN_KIND_OWN);
  } else if (sender == partner_tab_) {
    SelectKind(LOGIN_KIND_PARTNER);
  } else if (sender == close_button_) {
    // Before a log-in nothing runs that could be lost: the program ends.
    if (QWidget* top = window()) top->close();
    // Posted rather than run directly, so this click handler returns before the message loop is
    // told to quit.
    BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, MessageLoop::QuitClosure());
  }
}

void NewLoginView::OnLoginFormSubmitted(LoginForm* submitted) {
  // Only the visible form may submit, because Login and CanUseToken work with current_kind_ and
  // not with the form passed in.
  if (submitted != current_form() || busy_) return;
  const QString login_id = submitted->login_id();
  const QString password = submitted->password();
  const bool placeholder = password == RememberedPasswordPlaceholder();
  // Suppose "anna" is remembered and the user changes the id to "bob" but leaves the placeholder.
  // CanUseToken is false, so the token is dropped and the box emptied. `password` is a copy that
  // still holds the placeholder, which the check below reports as empty because `usable` is false.
  const bool usable = placeholder && CanUseToken(login_id);
  // A placeholder that can no longer stand for a password goes, with the
  // token: the user sees the empty box and is asked for a password.
  if (placeholder && !usable) DropToken();
  UiTextId message;
  if (GetLoginCheckMessage(CheckLoginFields(login_id, password, usable), &message)) {
    submitted->ShowTip(UiText(message));
    return;
  }
  Login(login_id, password);
}

void NewLoginView::OnLastAccount(const std::wstring& login_id, const std::string& account_type,
                                 const std::string& token) {
  last_account_answered_ = true;
  // A log-in the user started first, or text the user typed before the
  // answer came, keeps its form as it is.
  if (login_started_ || UserHasTyped()) return;
  // Both remembered values must be set before FillForm, which reads the id and may submit at once,
  // and CanUseToken compares against both.
  remembered_login_id_ = QString::fromStdWString(login_id);
  remembered_kind_ = GetLoginKindOfAccountType(UTF8ToWide(account_type),
                                               GetKorvexAccountDomain(context_.commands()));
  // The kinds are 0 and 1, so 1 - kind is the other form; its boxes are cleared because only one
  // account is remembered.
  form(1 - remembered_kind_)->SetCheckBoxes(false, false);
  FillForm(remembered_kind_, token);
}

// Tells user input apart only before FillForm has run: until then the view has put no text into
// either form.
bool NewLoginView::UserHasTyped() const {
  const LoginForm* forms[] = {own_form_, partner_form_};
  for (const LoginForm* typed : forms) {
    if (!typed->login_id().isEmpty() || !typed->password().isEmpty()) return true;
  }
  return false;
}

void NewLoginView::FillForm(int kind, const std::string& token) {
  token_ = token;
  LoginForm* filled = form(kind);
  // Without a token only the login id is filled in, and the user has to type the password.
  if (token_.empty()) {
    filled->SetFields(remembered_login_id_, QString());
    filled->SetCheckBoxes(false, false);
    SelectKind(kind);
    return;
  }
  const bool auto_login = AutoLoginSetting();
  filled->SetCheckBoxes(true, auto_login);
  filled->SetFields(remembered_login_id_, RememberedPasswordPlaceholder());
  // Must come before the automatic submit: OnLoginFormSubmitted ignores a form that is not
  // current, and CanUseToken needs current_kind_ to equal the remembered kind.
  SelectKind(kind);
  if (!suppress_auto_login_ && auto_login) OnLoginFormSubmitted(filled);
}

// Starts one log-in, with the token or with the typed password. The form stays locked until
// OnLoginResult clears busy_.
void NewLoginView::Login(const QString& login_id, const QString& password) {
  if (busy_) return;
  last_login_id_ = login_id;
  busy_ = true;
  login_started_ = true;
  const std::wstring account_type =
      GetLoginAccountType(current_kind_, GetKorvexAccountDomain(context_.commands()));
  LoginForm* current = current_form();
  const bool remember = current->remember_checked();
  current->SetBusy(true);
  // Tried again: the last refusal's reason goes.
  current->ShowTip(QString());

  // After this line a non-empty token_ means that the password is the placeholder of the
  // remembered account, so the branch below need only look at token_. A typed password survives
  // DropToken, which empties only boxes holding the placeholder. The token is not set again
  // afterwards, so later tries in this view need a typed password.
  if (!(password == RememberedPasswordPlaceholder() && CanUseToken(login_id))) DropToken();

  // An answer after 300 ms disarms the timer and no signing-in tip appears; one after 3 seconds
  // finds the tip showing since the first second.
  signing_in_timer_->Arm(kSigningInTipDelayMs, [this]() { ShowSigningIn(); });

  const std::wstring version = brindle::VersionString();
  token_login_ = !token_.empty();
  if (token_login_) {
    context_.data().layer()->LoginWithToken(
        version, login_id.toStdWString(), account_type, token_, remember,
        base::BindWeak(weak_factory_.GetWeakPtr(), &NewLoginView::OnLoginResult));
  } else {
    context_.data().layer()->Login(
        version, login_id.toStdWString(), account_type, password.toStdWString(), remember,
        base::BindWeak(weak_factory_.GetWeakPtr(), &NewLoginView::OnLoginResult));
  }
}

void NewLoginView::OnLoginResult(Brindle::AccountManager::LoginStatus status,
                                 scoped_refptr<Protobuf::Account> account) {
  busy_ = false;
  // Disarmed before the tip is cleared, so that the signing-in tip can't cover the result.
  signing_in_timer_->Disarm();
  LoginForm* current = current_form();
  current->SetBusy(false);
  // The signing-in tip goes; a failure's message takes its place below.
  current->ShowTip(QString());

  if (status == Brindle::AccountManager::LOGIN_STATUS_OK) {
    // The hand-over may hide or destroy this view: take what is needed first.
    const bool auto_login = current->auto_login_checked();
    // Compared with the setting as first read, so the store is written only when the user changed
    // the choice: 0 before and the box now checked writes 1.
    const bool write_setting = auto_login != AutoLoginSetting();
    scoped_refptr<SettingsStore> settings = system_settings_;
    // A copy, because destroying the view while its own on_login_done_ runs would destroy the
    // function being executed. From done() on, only locals are used.
    LoginDoneHandler done = on_login_done_;
    MainUIHub* hub = context_.hub();

    if (UserProfileModel* profile = context_.data().user_profile()) profile->DownloadProfile();
    if (done) done();
    if (hub) hub->RestoreWindowPlacement();
    if (write_setting && settings) settings->SetValue(kLoginTypeKey, auto_login ? 1 : 0);
    return;
  }

  // The data layer keeps no password for this account (any more).
  if (token_login_ && status == Brindle::AccountManager::LOGIN_STATUS_WRONG_PASSWORD) DropToken();
  UiTextId message;
  if (GetLoginStatusMessage(status, &message)) current->ShowTip(UiText(message));
}

bool NewLoginView::AutoLoginSetting() {
  if (!auto_login_setting_) {
    int32 login_type = 0;
    // A missing store, a missing value and a value other than 1 all give false, and that result is
    // kept too.
    auto_login_setting_ = system_settings_ &&
                          system_settings_->GetValue(kLoginTypeKey, &login_type) && login_type == 1;
  }
  return *auto_login_setting_;
}

void NewLoginView::ShowSigningIn() {
  // busy_ is checked again so that a late call can't put up a lasting tip with no log-in running.
  if (busy_) current_form()->ShowLastingTip(UiText(IDS_LOGIN_SIGNING_IN));
}

bool NewLoginView::CanUseToken(const QString& login_id) const {
  // The kind counts as well as the id, since the same login id under the other tab is a different
  // account. The ids must match exactly, including case.
  return !token_.empty() && current_kind_ == remembered_kind_ && login_id == remembered_login_id_;
}

void NewLoginView::DropToken() {
  token_.clear();
  const QString& placeholder = RememberedPasswordPlaceholder();
  // Both forms are cleared, whichever is current, so a placeholder can't remain in the hidden one
  // without its token.
  own_form_->ClearPasswordIf(placeholder);
  partner_form_->ClearPasswordIf(placeholder);
}

void NewLoginView::paintEvent(QPaintEvent* event) {
  // The first paint is the moment the user sees the program (the log tells
  // the start-up time and the whole-program tests wait for it).
  if (!painted_) {
    painted_ = true;
    LOG(INFO) << "Login view painted";
  }
  QPainter painter(this);
  PaintNinePart(*context_.theme(), &painter, kLoginViewBackground, rect());
  // Painted second, since the panel lies on top of the background.
  PaintNinePart(*context_.theme(), &painter, kLoginFormPanel, kLoginViewStyle.panel);
}

void NewLoginView::resizeEvent(QResizeEvent* event) { Layout(); }

void NewLoginView::Layout() {
  const int left = kLoginViewStyle.panel.x();
  const int top = kLoginViewStyle.panel.y();
  background_->setGeometry(rect());
  title_label_->setGeometry(QRect(QPoint(left, top) + kTitleOffset, title_label_->sizeHint()));
  // The button starts 28 pixels left of the panel's right edge and is 20 wide, which leaves a
  // margin of 8.
  close_button_->setGeometry(
      QRect(QPoint(left + kLoginViewStyle.panel.width() - kCloseRightOffset, top + kCloseTop),
            kCloseSize));
  const QSize own_tab = own_tab_->sizeHint();
  own_tab_->setGeometry(
      QRect(QPoint(left + kLoginViewStyle.panel_border, top + kTabsTop), own_tab));
  partner_tab_->setGeometry(
      QRect(QPoint(left + kLoginViewStyle.panel_border + own_tab.width(), top + kTabsTop),
            partner_tab_->sizeHint()));
  // Both forms share one rectangle, sized by the own form, so SelectKind only has to switch
  // visibility.
  const QRect forms(QPoint(left + kLoginViewStyle.panel_border, top + kFormsTop),
                    own_form_->sizeHint());
  own_form_->setGeometry(forms);
  partner_form_->setGeometry(forms);
}

NewLoginView* CreateLoginPane(const PageContext& context, QWidget* client, bool relogin,
                              NewLoginView::LoginDoneHandler on_login_done) {
  NewLoginView* view = new NewLoginView(context, std::move(on_login_done), client);
  // Must be set before the last account's answer reaches FillForm, which reads it to decide on the
  // automatic submit.
  view->SetSuppressAutoLogin(relogin);
  // With a null client the view has no parent, keeps the size from its constructor, and belongs to
  // the caller; otherwise the client owns it.
  if (client) view->setGeometry(client->rect());
  view->show();
  return view;
}

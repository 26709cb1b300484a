/*
 * Checks the login rules first without widgets, then the whole login view on a fake data layer.
 * The view asks for the last account when it is made; the answer fills a form and, if a token was
 * kept and auto-login is on and not suppressed, logs in with that token. A kept password appears
 * as a placeholder that stands for the token and must never be sent as a password. Tests drive the
 * forms, look at the recorded calls and answer them by hand, so the state while a login is running
 * can be checked too.
 */
#include "brindle/gui/login/new_login_view.h"

#include <memory>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/frame/deployment_settings.h"
#include "brindle/gui/login/login_form.h"
#include "brindle/gui/login/login_rules.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/timed_tip_view.h"
#include "brindle/shell/program_root.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/scoped_program_config.h"

namespace {

typedef Brindle::AccountManager AM;

// Differs from the default domain "korvex.cn", so a match on the partner form proves that the
// setting was read.
const char kConfig[] = "{\"korvex_domain\": \"partner.example\"}";

// --- Rules without widgets ---

TEST(LoginRules, FieldChecksInOrder) {
  const QString placeholder = RememberedPasswordPlaceholder();
  // The order is: empty field, id over 64 units, password outside 6 to 24 units. The mixed id has
  // 32 + 2 + 31 = 65 units though it has 64 characters, so it is too long; three such two-unit
  // characters make 6 units and pass as a password.
  const struct {
    QString login_id;
    QString password;
    // Whether a token is there for the placeholder to stand for. Without one the placeholder
    // counts as an empty password, although its length would pass.
    bool placeholder_usable;
    LoginCheck expected;
  } cases[] = {
      {"", "secret1", false, LOGIN_CHECK_EMPTY},
      {"user", "", false, LOGIN_CHECK_EMPTY},
      {"", "", false, LOGIN_CHECK_EMPTY},
      {QString(64, 'a'), "secret1", false, LOGIN_CHECK_OK},
      {QString(65, 'a'), "secret1", false, LOGIN_CHECK_ID_TOO_LONG},
      // Too long wins over a short password: the checks run in order.
      {QString(65, 'a'), "12345", false, LOGIN_CHECK_ID_TOO_LONG},
      {"user", "12345", false, LOGIN_CHECK_PASSWORD_LENGTH},
      {"user", "123456", false, LOGIN_CHECK_OK},
      {"user", QString(24, 'p'), false, LOGIN_CHECK_OK},
      {"user", QString(25, 'p'), false, LOGIN_CHECK_PASSWORD_LENGTH},
      // Lengths are UTF-16 units: a character outside the BMP counts two.
      {QString(32, QChar(0x4e2d)) + QString::fromUcs4(U"\U0001F600", 1) + QString(31, 'a'),
       "123456", false, LOGIN_CHECK_ID_TOO_LONG},
      {"user", QString::fromUcs4(U"\U0001F600\U0001F600\U0001F600", 3), false, LOGIN_CHECK_OK},
      // The placeholder stands for a password only while it may be used.
      {"user", placeholder, true, LOGIN_CHECK_OK},
      {"user", placeholder, false, LOGIN_CHECK_EMPTY},
      {QString(65, 'a'), placeholder, true, LOGIN_CHECK_ID_TOO_LONG},
  };
  for (const auto& c : cases) {
    // Names the row by the password's length, so its text does not get into the test output.
    SCOPED_TRACE(c.login_id.toStdString() + " / " + std::to_string(c.password.size()));
    EXPECT_EQ(c.expected, CheckLoginFields(c.login_id, c.password, c.placeholder_usable));
  }
}

TEST(LoginRules, Messages) {
  UiTextId text = UI_TEXT_COUNT;
  // False means there is nothing to show, so callers must look at the result before they use the
  // text id.
  EXPECT_FALSE(GetLoginCheckMessage(LOGIN_CHECK_OK, &text));
  ASSERT_TRUE(GetLoginCheckMessage(LOGIN_CHECK_EMPTY, &text));
  EXPECT_EQ(QStringLiteral("用户名、密码不能为空！"), UiText(text));
  ASSERT_TRUE(GetLoginCheckMessage(LOGIN_CHECK_ID_TOO_LONG, &text));
  EXPECT_EQ(QStringLiteral("用户名长度过长！"), UiText(text));
  ASSERT_TRUE(GetLoginCheckMessage(LOGIN_CHECK_PASSWORD_LENGTH, &text));
  EXPECT_EQ(QStringLiteral("密码长度必须为6-24位！"), UiText(text));

  // Success and numbers outside the known statuses give no message. The caller must be ready to
  // show nothing after a failure, too.
  const struct {
    int status;
    const char16_t* message;  // null: nothing shown
  } cases[] = {
      {0, nullptr},
      {1, u"登录失败"},
      {2, u"您所使用的版本不被支持"},
      {3, u"网络超时，请检查您的网络，或稍后重试"},
      {4, u"服务器错误，请稍后再试"},
      {5, u"未知的服务器安全错误"},
      {6, u"用户名或密码错误"},
      {7, u"本机的日期和时间不正确，请校准后重新登录"},
      {8, nullptr},
      {-1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    UiTextId id = UI_TEXT_COUNT;
    EXPECT_EQ(c.message != nullptr, GetLoginStatusMessage(c.status, &id));
    if (c.message) {
      EXPECT_EQ(QString::fromUtf16(c.message), UiText(id));
    }
  }
}

TEST(LoginRules, PlaceholderIsStablePrintableAndOfFullLength) {
  const QString& placeholder = RememberedPasswordPlaceholder();
  // As long as the longest password allowed, so the placeholder passes the length check wherever
  // it is usable.
  EXPECT_EQ(24, placeholder.size());
  // Allows 0x21 to 0x7e: no space and no control character.
  for (QChar c : placeholder)
    EXPECT_TRUE(c.unicode() > 0x20 && c.unicode() < 0x7f) << int(c.unicode());
  // Two calls return the same object, so the text put in a field can be compared with a later
  // call's result.
  EXPECT_EQ(&placeholder, &RememberedPasswordPlaceholder());
  EXPECT_EQ(placeholder, RememberedPasswordPlaceholder());
}

// The Korvex account domain as the deployment's settings file gives it.
class LoginRulesTest : public gui_test::FakeDataLayerTest {};

// Only a type equal to the configured domain means the partner form; an unknown or empty type
// falls back to the own form. The own key is tested before the domain here, the reverse of
// GetAccountKind(), where a domain set to "w4k" wins.
TEST_F(LoginRulesTest, KindOfAccountType) {
  const struct {
    const char* config;
    const wchar_t* type;
    int kind;
  } cases[] = {
      {kConfig, L"w4k", LOGIN_KIND_OWN},
      {kConfig, L"partner.example", LOGIN_KIND_PARTNER},
      {kConfig, L"mirvel", LOGIN_KIND_OWN},
      {kConfig, L"", LOGIN_KIND_OWN},
      {nullptr, L"korvex.cn", LOGIN_KIND_PARTNER},
      // A domain set to the own key still means the own form.
      {"{\"korvex_domain\": \"w4k\"}", L"w4k", LOGIN_KIND_OWN},
  };
  for (const auto& c : cases) {
    // Building a std::string from a null pointer is undefined, so the row without a configuration
    // gets a name of its own.
    SCOPED_TRACE(std::string(c.config ? c.config : "none"));
    gui_test::ScopedProgramConfig config(root(), c.config);
    EXPECT_EQ(c.kind, GetLoginKindOfAccountType(c.type, GetKorvexAccountDomain(config.commands())));
  }
  gui_test::ScopedProgramConfig config(root(), kConfig);
  const std::wstring domain = GetKorvexAccountDomain(config.commands());
  // The own form's type does not depend on the configuration; the partner form's type is the
  // domain itself.
  EXPECT_EQ(L"w4k", GetLoginAccountType(LOGIN_KIND_OWN, domain));
  EXPECT_EQ(L"partner.example", GetLoginAccountType(LOGIN_KIND_PARTNER, domain));
}

// --- The view on the fake data layer ---

class NewLoginViewTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    // Must come before the view is made, because the forms are told apart by this domain.
    config_ = std::make_unique<gui_test::ScopedProgramConfig>(root(), kConfig);
    root()->modules()->InitModules();
  }
  void TearDown() override {
    // The view goes while the modules it works with are still running.
    view_.reset();
    root()->modules()->ShutdownModules();
    config_.reset();
    FakeDataLayerTest::TearDown();
  }

  // Makes the view (with "login_type" = |auto_login| when set) and answers
  // the last-account request.
  void MakeView(int auto_login, bool suppress, const std::wstring& login_id,
                const std::string& type, const std::string& token) {
    // A negative value leaves the setting untouched, which at the start of a test means that it is
    // absent.
    if (auto_login >= 0) fake()->system_settings()->SetValue("login_type", auto_login);
    view_ = std::make_unique<NewLoginView>(page_context(), [this] { ++done_; });
    // Set before the account is answered, since that answer is what can start a login.
    view_->SetSuppressAutoLogin(suppress);
    view_->show();
    // Expects exactly one request. A test that makes a second view must first call Clear() on
    // get_last_account, or this fails.
    ASSERT_EQ(1u, fake()->get_last_account.size());
    // With id and type both empty the request stays waiting, and a test can answer it later or not
    // at all.
    if (!login_id.empty() || !type.empty()) {
      ASSERT_TRUE(fake()->get_last_account.AnswerLast(login_id, type, token));
    }
  }

  LoginForm* own() { return view_->form(LOGIN_KIND_OWN); }
  LoginForm* partner() { return view_->form(LOGIN_KIND_PARTNER); }
  QString Tip(LoginForm* form) { return form->tip_host()->tip_view()->text(); }
  // Fills the fields as the program does, with no key events. That does not remove a tip; tests
  // that need real typing use QTest::keyClicks().
  void Type(LoginForm* form, const QString& login_id, const QString& password) {
    form->SetFields(login_id, password);
  }
  // Goes through the real button, so a click while the button is disabled does nothing.
  void Submit(LoginForm* form) { QTest::mouseClick(form->login_button(), Qt::LeftButton); }
  void PressEnter(LoginForm* form) {
    QTest::keyClick(form->password_field()->line_edit(), Qt::Key_Return);
  }

  // No password sent ever was the placeholder.
  void ExpectPlaceholderNeverSent() {
    for (size_t i = 0; i < fake()->login.size(); ++i)
      EXPECT_NE(RememberedPasswordPlaceholder().toStdWString(), fake()->login.arg<3>(i)) << i;
  }

  std::unique_ptr<gui_test::ScopedProgramConfig> config_;
  std::unique_ptr<NewLoginView> view_;
  // Counts successful logins over the whole test. It is not reset when a second view is made.
  int done_ = 0;
};

// All conditions hold here: a token was kept, auto-login is on and nothing suppresses it. The
// login starts inside the answer to the last-account request, without a submit.
TEST_F(NewLoginViewTest, RememberedAccountLogsInByItself) {
  MakeView(1, false, L"13800138000", "w4k", "kept");
  ASSERT_EQ(1u, fake()->login_with_token.size());
  EXPECT_EQ(0u, fake()->login.size());
  EXPECT_EQ(L"13800138000", fake()->login_with_token.arg<1>(0));
  EXPECT_EQ(L"w4k", fake()->login_with_token.arg<2>(0));
  EXPECT_EQ("kept", fake()->login_with_token.arg<3>(0));
  // The remember flag, the same argument that a typed login passes from its box.
  EXPECT_TRUE(fake()->login_with_token.arg<4>(0));
  // While the call waits, the form is locked, so the account in the fields stays the one being
  // logged in.
  EXPECT_TRUE(view_->busy());
  EXPECT_TRUE(own()->login_field()->read_only());
  EXPECT_FALSE(own()->login_button()->isEnabled());
  EXPECT_FALSE(own()->remember_box()->isEnabled());
  EXPECT_FALSE(own()->auto_login_box()->isEnabled());

  // Drops the earlier calls, so the profile download counted below was started by the successful
  // answer.
  fake()->ClearLog();
  ASSERT_TRUE(
      fake()->login_with_token.AnswerLast(AM::LOGIN_STATUS_OK, scoped_refptr<Protobuf::Account>()));
  EXPECT_EQ(1, done_);
  EXPECT_FALSE(view_->busy());
  EXPECT_EQ(1u, fake()->LogOf("DownloadProfileUI").size());
  // Auto-login was on and still is: "login_type" keeps its value.
  int32 value = -1;
  EXPECT_TRUE(fake()->system_settings()->GetValue("login_type", &value));
  EXPECT_EQ(1, value);
}

// A setting's read waits for the account database, which a first start
// makes: the view reads "login_type" only once the last account is answered
// (the database is open by then), never while it is made and first painted.
TEST_F(NewLoginViewTest, ReadsNoSettingBeforeTheLastAccountIsAnswered) {
  // Empty id and type keep the account unanswered although the view is already shown; that is the
  // stretch in which no setting may be read.
  MakeView(1, false, L"", "", "");
  EXPECT_EQ(0, fake()->system_settings()->reads());
  ASSERT_TRUE(fake()->get_last_account.AnswerLast(L"13800138000", "w4k", "kept"));
  // One read is enough for both uses: setting the box and deciding whether to log in.
  EXPECT_EQ(1, fake()->system_settings()->reads());
  EXPECT_TRUE(own()->auto_login_checked());
  EXPECT_EQ(1u, fake()->login_with_token.size());
}

TEST_F(NewLoginViewTest, SuppressedOrOffOnlyFillsTheFields) {
  // Each row blocks the login in one way: with 1 the setting is on but suppressed, with 0 nothing
  // is suppressed but the setting is off.
  for (int auto_login : {1, 0}) {
    SCOPED_TRACE(auto_login);
    MakeView(auto_login, auto_login == 1, L"user@example.com", "partner.example", "kept");
    EXPECT_EQ(0u, fake()->login_with_token.size());
    EXPECT_EQ(LOGIN_KIND_PARTNER, view_->current_kind());
    EXPECT_TRUE(partner()->isVisibleTo(view_.get()));
    EXPECT_FALSE(own()->isVisibleTo(view_.get()));
    // The button of the tab on show is disabled, and the other one leads away from it.
    EXPECT_FALSE(view_->partner_tab()->isEnabled());
    EXPECT_TRUE(view_->own_tab()->isEnabled());
    EXPECT_EQ(QStringLiteral("user@example.com"), partner()->login_id());
    EXPECT_EQ(RememberedPasswordPlaceholder(), partner()->password());
    EXPECT_EQ(QLineEdit::Password, partner()->password_field()->line_edit()->echoMode());
    EXPECT_TRUE(partner()->remember_checked());
    // Suppressing stops the login but does not change what the box shows, so the user's setting is
    // still visible.
    EXPECT_EQ(auto_login == 1, partner()->auto_login_checked());
    // The account belongs to one form; the other keeps its boxes clear.
    EXPECT_FALSE(own()->remember_checked());
    // MakeView() runs twice in this test and expects a single request, so the first view and its
    // request are removed.
    view_.reset();
    fake()->get_last_account.Clear();
  }
}

// Without a token there is nothing to log in with, even though the setting is on. The remember box
// stays off, and that in turn disables the auto-login box. The type "mirvel" has no form of its
// own and lands on the own one.
TEST_F(NewLoginViewTest, AccountWithoutTokenFillsTheIdOnly) {
  MakeView(1, false, L"someone", "mirvel", "");
  EXPECT_EQ(LOGIN_KIND_OWN, view_->current_kind());
  EXPECT_EQ(QStringLiteral("someone"), own()->login_id());
  EXPECT_TRUE(own()->password().isEmpty());
  EXPECT_FALSE(own()->remember_checked());
  EXPECT_FALSE(own()->auto_login_box()->isEnabled());
  EXPECT_EQ(0u, fake()->login.size() + fake()->login_with_token.size());
}

TEST_F(NewLoginViewTest, ValidationMessagesAndTypedLogin) {
  // The last account is never answered here; the form has to be usable without it.
  MakeView(-1, false, L"", "", "");
  Type(own(), "user", "12345");
  Submit(own());
  EXPECT_EQ(QStringLiteral("密码长度必须为6-24位！"), Tip(own()));
  Type(own(), "", "123456");
  PressEnter(own());
  EXPECT_EQ(QStringLiteral("用户名、密码不能为空！"), Tip(own()));
  // Both refusals were decided locally, before a call was made.
  EXPECT_EQ(0u, fake()->login.size());

  Type(own(), "user", "123456");
  own()->remember_box()->SetChecked(false);
  PressEnter(own());
  ASSERT_EQ(1u, fake()->login.size());
  EXPECT_EQ(L"user", fake()->login.arg<1>(0));
  EXPECT_EQ(L"w4k", fake()->login.arg<2>(0));
  EXPECT_EQ(L"123456", fake()->login.arg<3>(0));
  EXPECT_FALSE(fake()->login.arg<4>(0));
  // Busy: a second submit and the tabs are ignored.
  Submit(own());
  // Called directly and not by a click, so what is tested is the view's own check for a running
  // login, not a disabled button.
  view_->ButtonPressed(view_->partner_tab());
  EXPECT_EQ(1u, fake()->login.size());
  EXPECT_EQ(LOGIN_KIND_OWN, view_->current_kind());
  // The password is never in the call log.
  for (const std::string& line : fake()->log()) EXPECT_EQ(std::string::npos, line.find("123456"));
}

TEST_F(NewLoginViewTest, EveryStatusShowsItsMessage) {
  MakeView(-1, false, L"", "", "");
  const struct {
    int status;
    const char16_t* message;
  } cases[] = {
      {1, u"登录失败"},
      {3, u"网络超时，请检查您的网络，或稍后重试"},
      {6, u"用户名或密码错误"},
      {7, u"本机的日期和时间不正确，请校准后重新登录"},
      {8, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Clears the previous row's tip, so the text read below belongs to this status. For status 8,
    // which has no message, it must stay empty.
    own()->ShowTip(QString());
    Type(own(), "user", "123456");
    Submit(own());
    ASSERT_TRUE(view_->busy());
    ASSERT_TRUE(fake()->login.AnswerLast(static_cast<AM::LoginStatus>(c.status),
                                         scoped_refptr<Protobuf::Account>()));
    // A failure unlocks the form again, which is also what lets the next row submit.
    EXPECT_FALSE(view_->busy());
    EXPECT_FALSE(own()->login_field()->read_only());
    EXPECT_EQ(c.message ? QString::fromUtf16(c.message) : QString(), Tip(own()));
    // The fields keep their content.
    EXPECT_EQ(QStringLiteral("123456"), own()->password());
  }
  EXPECT_EQ(0, done_);
}

// The reason a log-in was refused is read whole and stays until the user
// acts: the tip is sized for its text, inside the form, kept for the
// refusal time, and goes when the user types or tries again (not when the
// program fills a field).
TEST_F(NewLoginViewTest, ARefusalsTipFitsAndStaysUntilTheUserActs) {
  MakeView(-1, false, L"", "", "");
  Type(own(), "user", "123456");
  Submit(own());
  ASSERT_TRUE(
      fake()->login.AnswerLast(AM::LOGIN_STATUS_CLOCK_WRONG, scoped_refptr<Protobuf::Account>()));
  const QString clock = QStringLiteral("本机的日期和时间不正确，请校准后重新登录");
  ASSERT_EQ(clock, Tip(own()));
  TimedTipHost* host = own()->tip_host();
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(LoginForm::kTipTime, host->tip_view()->timer()->interval_ms());
  EXPECT_GE(LoginForm::kTipTime, 30000) << "a refusal's reason must outlast a glance away";
  EXPECT_TRUE(host->tip_view()->timer()->IsRunning());
  // Placed at the size that shows it, within the form.
  EXPECT_EQ(host->sizeHint(), host->size());
  EXPECT_TRUE(own()->rect().contains(host->geometry()));
  QLabel* label = host->tip_view()->label();
  // Measures the text wrapped at the label's real width. The height of 100000 is in effect no
  // limit, so the result is the height the text needs, to be compared with the room there is.
  const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000),
                                                         Qt::AlignLeft | Qt::TextWordWrap, clock);
  EXPECT_LE(needed.width(), label->width());
  EXPECT_LE(label->y() + needed.height(), host->height());

  // The program filling a field leaves it; the user typing takes it away.
  Type(own(), "user", "123456");
  EXPECT_EQ(clock, Tip(own()));
  // A real key event, unlike Type(). It makes the password seven characters long, still within 6
  // to 24, so the next submit passes the checks and reaches the data layer.
  QTest::keyClicks(own()->password_field()->line_edit(), QStringLiteral("7"));
  EXPECT_TRUE(Tip(own()).isEmpty());
  EXPECT_FALSE(host->tip_view()->isVisible());

  // Trying again takes the last reason away at once.
  Submit(own());
  ASSERT_TRUE(fake()->login.AnswerLast(AM::LOGIN_STATUS_WRONG_PASSWORD,
                                       scoped_refptr<Protobuf::Account>()));
  ASSERT_EQ(QStringLiteral("用户名或密码错误"), Tip(own()));
  // Not answered: the tip has to go when the attempt starts, not when its result comes.
  Submit(own());
  EXPECT_TRUE(view_->busy());
  EXPECT_TRUE(Tip(own()).isEmpty());
}

// Typing over the placeholder means that the user no longer wants the kept password. The token is
// dropped at the submit, without waiting for the login to succeed.
TEST_F(NewLoginViewTest, EditedPasswordIsSentAndTheTokenGoes) {
  MakeView(0, false, L"13800138000", "w4k", "kept");
  Type(own(), "13800138000", "typed-pw");
  Submit(own());
  ASSERT_EQ(1u, fake()->login.size());
  EXPECT_EQ(L"typed-pw", fake()->login.arg<3>(0));
  EXPECT_EQ(0u, fake()->login_with_token.size());
  EXPECT_FALSE(view_->has_token());
}

// One token serves the whole view, so a typed login on one form must also clean up the other.
// Otherwise the own form would go on showing a placeholder with no token behind it.
TEST_F(NewLoginViewTest, PlaceholderNeverTravels) {
  // Remembered own account; the user logs in from the partner tab with a
  // typed password, which drops the token and empties the own box.
  MakeView(0, false, L"13800138000", "w4k", "kept");
  view_->ButtonPressed(view_->partner_tab());
  // Switching tabs keeps the placeholder.
  view_->ButtonPressed(view_->own_tab());
  EXPECT_EQ(RememberedPasswordPlaceholder(), own()->password());
  view_->ButtonPressed(view_->partner_tab());
  // The id is the remembered one but the type is not, so an equal id alone must not bring the
  // token into use.
  Type(partner(), "13800138000", "typed-pw");
  Submit(partner());
  ASSERT_EQ(1u, fake()->login.size());
  EXPECT_EQ(L"partner.example", fake()->login.arg<2>(0));
  EXPECT_FALSE(view_->has_token());
  EXPECT_TRUE(own()->password().isEmpty());
  // A failed answer ends the busy state; until then the change of tab and the next submit would be
  // ignored.
  ASSERT_TRUE(
      fake()->login.AnswerLast(AM::LOGIN_STATUS_NETWORK_ERROR, scoped_refptr<Protobuf::Account>()));

  // Back on the own form nothing stands for a password any more.
  view_->ButtonPressed(view_->own_tab());
  // The emptied field is refused by the local check, so the counts below stay at one typed login
  // and no token login.
  Submit(own());
  EXPECT_EQ(QStringLiteral("用户名、密码不能为空！"), Tip(own()));
  EXPECT_EQ(1u, fake()->login.size());
  EXPECT_EQ(0u, fake()->login_with_token.size());
  ExpectPlaceholderNeverSent();
}

// The token belongs to the remembered id. Sent with another id it would log in with the wrong
// password, so the placeholder counts as empty, and both it and the token are removed.
TEST_F(NewLoginViewTest, PlaceholderWithAnotherLoginIdCountsAsEmpty) {
  MakeView(0, false, L"13800138000", "w4k", "kept");
  own()->login_field()->SetText("13900139000");
  Submit(own());
  EXPECT_EQ(QStringLiteral("用户名、密码不能为空！"), Tip(own()));
  EXPECT_TRUE(own()->password().isEmpty());
  EXPECT_FALSE(view_->has_token());
  // Even back to the remembered id: the user must type the password now.
  own()->login_field()->SetText("13800138000");
  Submit(own());
  EXPECT_EQ(0u, fake()->login.size() + fake()->login_with_token.size());
}

// A network error says nothing about the token, so it is kept for a retry. A wrong-password answer
// means that it is of no use, and keeping it would make each retry fail in the same way.
TEST_F(NewLoginViewTest, TokenRefusedDropsItOtherFailuresKeepIt) {
  MakeView(0, false, L"13800138000", "w4k", "kept");
  Submit(own());
  ASSERT_EQ(1u, fake()->login_with_token.size());
  ASSERT_TRUE(fake()->login_with_token.AnswerLast(AM::LOGIN_STATUS_NETWORK_ERROR,
                                                  scoped_refptr<Protobuf::Account>()));
  // A retry uses the token again.
  EXPECT_TRUE(view_->has_token());
  EXPECT_EQ(RememberedPasswordPlaceholder(), own()->password());
  Submit(own());
  ASSERT_EQ(2u, fake()->login_with_token.size());

  // Nothing kept (status 6): token and placeholder go.
  ASSERT_TRUE(fake()->login_with_token.AnswerLast(AM::LOGIN_STATUS_WRONG_PASSWORD,
                                                  scoped_refptr<Protobuf::Account>()));
  EXPECT_EQ(QStringLiteral("用户名或密码错误"), Tip(own()));
  EXPECT_FALSE(view_->has_token());
  EXPECT_TRUE(own()->password().isEmpty());
  Submit(own());
  EXPECT_EQ(QStringLiteral("用户名、密码不能为空！"), Tip(own()));
  // The count stays at two: the third submit was stopped by the empty password field.
  EXPECT_EQ(2u, fake()->login_with_token.size());
  EXPECT_EQ(0u, fake()->login.size());
}

TEST_F(NewLoginViewTest, LoginTypeWrittenOnlyWhenItChanged) {
  // No setting (off), auto-login left off: nothing written.
  MakeView(-1, false, L"", "", "");
  Type(own(), "user", "123456");
  Submit(own());
  ASSERT_TRUE(fake()->login.AnswerLast(AM::LOGIN_STATUS_OK, scoped_refptr<Protobuf::Account>()));
  // Absent, not 0: the setting's default is not written out when nothing has changed.
  EXPECT_FALSE(fake()->system_settings()->Has("login_type"));
  view_.reset();

  // Turned on: written 1.
  fake()->get_last_account.Clear();
  MakeView(-1, false, L"", "", "");
  Type(own(), "user", "123456");
  // Both are needed, because auto-login depends on the password being remembered.
  own()->SetCheckBoxes(true, true);
  Submit(own());
  ASSERT_TRUE(fake()->login.AnswerLast(AM::LOGIN_STATUS_OK, scoped_refptr<Protobuf::Account>()));
  int32 value = -1;
  EXPECT_TRUE(fake()->system_settings()->GetValue("login_type", &value));
  EXPECT_EQ(1, value);
  // One for each of the two views, since the counter runs on through the test.
  EXPECT_EQ(2, done_);
}

// Turning remember off also turns auto-login off and disables its box. Turning it on again just
// enables the box; the earlier choice does not come back, so the user has to tick it anew.
TEST_F(NewLoginViewTest, RememberToggleResetsAutoLogin) {
  // Suppressed, so that both boxes start checked but no login runs and locks them.
  MakeView(1, true, L"13800138000", "w4k", "kept");
  ASSERT_TRUE(own()->auto_login_checked());
  QTest::mouseClick(own()->remember_box(), Qt::LeftButton);
  EXPECT_FALSE(own()->remember_checked());
  EXPECT_FALSE(own()->auto_login_checked());
  EXPECT_FALSE(own()->auto_login_box()->isEnabled());
  QTest::mouseClick(own()->remember_box(), Qt::LeftButton);
  EXPECT_TRUE(own()->remember_checked());
  EXPECT_FALSE(own()->auto_login_checked());
  EXPECT_TRUE(own()->auto_login_box()->isEnabled());
}

TEST_F(NewLoginViewTest, AnswersAfterTheViewIsGoneAreDropped) {
  MakeView(-1, false, L"", "", "");
  Type(own(), "user", "123456");
  Submit(own());
  view_.reset();
  // The fake still holds the request and can answer it. The answer must not reach the deleted view
  // or its callback, so the counter stays at 0.
  EXPECT_TRUE(fake()->login.AnswerLast(AM::LOGIN_STATUS_OK, scoped_refptr<Protobuf::Account>()));
  EXPECT_EQ(0, done_);

  fake()->get_last_account.Clear();
  // Made without MakeView() because the view has to be gone before the account is answered, and
  // with no answer at all the request is still open here.
  view_ = std::make_unique<NewLoginView>(page_context(), [this] { ++done_; });
  view_.reset();
  fake()->get_last_account.AnswerLast(std::wstring(L"a"), std::string("w4k"), std::string("t"));
  EXPECT_EQ(0u, fake()->login_with_token.size());
}

// The answer would normally fill the fields and, with the setting on and a token present, start a
// login. Coming after a submit it must do neither, or a second account would interfere with the
// one being logged in.
TEST_F(NewLoginViewTest, LastAccountAfterASubmitChangesNothing) {
  MakeView(1, false, L"", "", "");
  Type(own(), "user", "123456");
  own()->SetCheckBoxes(true, true);
  Submit(own());
  ASSERT_EQ(1u, fake()->login.size());
  ASSERT_TRUE(fake()->get_last_account.AnswerLast(std::wstring(L"other"), std::string("w4k"),
                                                  std::string("kept")));
  EXPECT_EQ(QStringLiteral("user"), own()->login_id());
  EXPECT_EQ(QStringLiteral("123456"), own()->password());
  EXPECT_TRUE(own()->auto_login_checked());
  EXPECT_EQ(0u, fake()->login_with_token.size());
}

// The same late answer, but with no submit yet: the typed text alone is enough to keep the
// remembered account out. "secret" has six characters and so passes the length check at the
// submit.
TEST_F(NewLoginViewTest, LastAccountAfterTypingKeepsWhatWasTyped) {
  MakeView(1, false, L"", "", "");
  Type(own(), "typed", "secret");
  ASSERT_TRUE(fake()->get_last_account.AnswerLast(std::wstring(L"remembered"), std::string("w4k"),
                                                  std::string("token")));
  EXPECT_EQ(QStringLiteral("typed"), own()->login_id());
  EXPECT_EQ(QStringLiteral("secret"), own()->password());
  // The remembered account's token is not used for what the user typed.
  Submit(own());
  EXPECT_EQ(0u, fake()->login_with_token.size());
  ASSERT_EQ(1u, fake()->login.size());
}

TEST_F(NewLoginViewTest, TitleIsOpaqueWhite) {
  MakeView(-1, false, L"", "", "");
  EXPECT_EQ(QStringLiteral("用户登录"), view_->title_label()->text());
  EXPECT_EQ(QColor(Qt::white), view_->title_label()->palette().color(QPalette::WindowText));
  EXPECT_EQ(QSize(780, 560), view_->sizeHint());
  // Puts a tip on the form so that the saved picture shows the view with one.
  own()->ShowTip(QStringLiteral("%1").arg(UiText(IDS_LOGIN_EMPTY_FIELDS)));
  EXPECT_TRUE(view_->grab().save(QStringLiteral(BRINDLE_LOGIN_ARTEFACT_DIR "/login_view.png")));
}

}  // namespace

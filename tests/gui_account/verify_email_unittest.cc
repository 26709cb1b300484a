// The verify-e-mail dialog's checks and results, and the phone account page
// that drives it.

#include <memory>
#include <string>

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/user_profile_model.h"
#include "brindle/gui/account/avatar_edit_view.h"
#include "brindle/gui/account/change_password_dialog.h"
#include "brindle/gui/account/phone_account_page.h"
#include "brindle/gui/account/space_info_view.h"
#include "brindle/gui/account/verify_email_dialog.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_account/account_test_util.h"
#include "tests/gui_common/fake_data_layer.h"

namespace {

using account_test::TipKindOf;
using account_test::TipOf;

// Tests the verification rules on their own, then the page and dialog that apply them. The first
// three tests run tables through plain functions for address syntax, input checks and result
// codes. The fixture tests build a page over a fake data layer, where showing it or pressing a
// button records a request, and the test answers that request and reads back tips, locks and
// states. A request must be recorded before it can be answered, and the profile and photo requests
// are already waiting when a fixture test starts.
TEST(VerifyEmailChecks, EmailAddresses) {
  // Together the rows ask for exactly one "@" and at least one dot, with neither of them first or
  // last. The dot may stand on either side of the "@".
  struct Case {
    const wchar_t* text;
    bool valid;
  } cases[] = {
      {L"a@b.cn", true},
      // The dot before the "@" is enough.
      {L"a.b@cn", true},
      {L"", false},
      {L"a@b@c.cn", false},
      {L"a@bcn", false},
      {L".a@b.cn", false},
      {L"@a.cn", false},
      {L"a@b.cn.", false},
      {L"a.cn@", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.valid, IsValidEmailAddress(c.text)) << c.text;
}

// The address is judged before the code, so a bad address with a good code still gets the address
// tip. The code is judged by its length alone: six spaces pass, while five or seven digits fail.
// An outcome with go set comes with a progress tip, the others with an error tip.
TEST(VerifyEmailChecks, InputsToTipsAndLocks) {
  struct Case {
    const wchar_t* email;
    const wchar_t* code;  // null: the send check
    int tip;
    int kind;
    bool go;
  } cases[] = {
      {L"", nullptr, IDS_VERIFY_EMAIL_EMPTY, TIP_ERROR, false},
      {L"bad", nullptr, IDS_VERIFY_EMAIL_INVALID, TIP_ERROR, false},
      {L"a@b.cn", nullptr, IDS_VERIFY_CODE_REQUESTING, TIP_PROGRESS, true},
      {L"", L"123456", IDS_VERIFY_EMAIL_EMPTY, TIP_ERROR, false},
      {L"bad", L"123456", IDS_VERIFY_EMAIL_INVALID, TIP_ERROR, false},
      {L"a@b.cn", L"123456", IDS_VERIFY_VERIFYING, TIP_PROGRESS, true},
      {L"a@b.cn", L"      ", IDS_VERIFY_VERIFYING, TIP_PROGRESS, true},
      {L"a@b.cn", L"", IDS_VERIFY_CODE_EMPTY, TIP_ERROR, false},
      {L"a@b.cn", L"12345", IDS_VERIFY_CODE_INVALID, TIP_ERROR, false},
      {L"a@b.cn", L"1234567", IDS_VERIFY_CODE_INVALID, TIP_ERROR, false},
  };
  for (const Case& c : cases) {
    // Only a null code picks the send check. An empty string is not null, so it reaches
    // CheckVerify and gives the tip for an empty code.
    const VerifyEmailOutcome outcome =
        c.code ? CheckVerify(c.email, c.code) : CheckSendCode(c.email);
    EXPECT_EQ(c.tip, outcome.tip) << c.email;
    EXPECT_EQ(c.kind, outcome.tip_kind) << c.email;
    EXPECT_EQ(c.go, outcome.go) << c.email;
  }
}

// The code is looked at even when ok is false: 124 still gives its own tip for a code request.
// Code 0 means success only together with ok. The same number can differ by request, as 124 is
// just a general failure when verifying. A code request ends idle even on success, since the user
// still has to enter the code; only a successful verification ends in the done state.
TEST(VerifyEmailChecks, ResultCodesToTipsAndStates) {
  struct Case {
    bool verify;
    bool ok;
    int code;
    int tip;
    int state;
  } cases[] = {
      {false, true, 0, IDS_VERIFY_CODE_SENT, VERIFY_EMAIL_IDLE},
      {false, true, 106, IDS_VERIFY_CODE_SEND_FAILED, VERIFY_EMAIL_IDLE},
      {false, false, 124, IDS_VERIFY_CODE_TOO_OFTEN, VERIFY_EMAIL_IDLE},
      {false, true, 101, IDS_VERIFY_EMAIL_TAKEN, VERIFY_EMAIL_IDLE},
      {false, true, 55, IDS_VERIFY_CODE_SEND_FAILED, VERIFY_EMAIL_IDLE},
      {false, false, 0, IDS_VERIFY_CODE_SEND_FAILED, VERIFY_EMAIL_IDLE},
      {true, true, 0, IDS_VERIFY_DONE, VERIFY_EMAIL_DONE},
      {true, true, 101, IDS_VERIFY_EMAIL_TAKEN, VERIFY_EMAIL_IDLE},
      // A code the service does not take says so and what to do.
      {true, true, 103, IDS_VERIFY_CODE_REJECTED, VERIFY_EMAIL_IDLE},
      {true, false, 104, IDS_VERIFY_SERVER_ERROR, VERIFY_EMAIL_IDLE},
      {true, true, 124, IDS_VERIFY_FAILED, VERIFY_EMAIL_IDLE},
      {true, false, 0, IDS_VERIFY_FAILED, VERIFY_EMAIL_IDLE},
  };
  for (const Case& c : cases) {
    const VerifyEmailOutcome outcome =
        c.verify ? VerifyOutcome(c.ok, c.code) : CodeRequestOutcome(c.ok, c.code);
    EXPECT_EQ(c.tip, outcome.tip) << c.verify << " " << c.ok << " " << c.code;
    EXPECT_EQ(c.state, outcome.state) << c.verify << " " << c.ok << " " << c.code;
  }
}

class PhoneAccountPageTest : public account_test::AccountTest {
 protected:
  // The login id is set before the page is built and shown, because the profile request made then
  // carries it. Clearing the space requests afterwards lets VerificationFlow count from zero: none
  // after a refused code, one after success.
  void SetUp() override {
    account_test::AccountTest::SetUp();
    fake()->current_login_id = L"13800000000";
    page_ = std::make_unique<PhoneAccountPage>(page_context());
    page_->resize(760, 520);
    page_->show();
    fake()->get_space_info.Clear();
  }
  // The page was built from the base fixture's context, so it is destroyed before that fixture is
  // torn down.
  void TearDown() override {
    page_.reset();
    account_test::AccountTest::TearDown();
  }
  // Answers the profile request made when SetUp showed the page, and passes on the result so that
  // callers can assert it.
  bool LoadProfile(bool email_verified) {
    scoped_refptr<Protobuf::User> user = account_test::Profile("13800000000", "nick", "", false);
    if (email_verified) {
      user->set_email("me@x.cn");
      user->set_email_verified(true);
    }
    return fake()->download_profile.AnswerLast(true, user);
  }
  VerifyEmailDialog* dialog() { return page_->email_dialog(); }
  // Both fields are replaced, so an empty code also wipes what an earlier step typed.
  void Type(const char* email, const char* code) {
    dialog()->email_field()->SetText(QString::fromUtf8(email));
    dialog()->code_field()->SetText(QString::fromUtf8(code));
  }
  // All four controls must be closed. This is not the opposite of Unlocked: a dialog with only
  // some controls closed fails both, so the tests assert whichever state they expect instead of
  // negating the other.
  bool Locked() {
    return dialog()->email_field()->read_only() && dialog()->code_field()->read_only() &&
           !dialog()->send_button()->isEnabled() && !dialog()->verify_button()->isEnabled();
  }
  bool Unlocked() {
    return !dialog()->email_field()->read_only() && !dialog()->code_field()->read_only() &&
           dialog()->send_button()->isEnabled() && dialog()->verify_button()->isEnabled();
  }

  std::unique_ptr<PhoneAccountPage> page_;
};

TEST_F(PhoneAccountPageTest, FormShowsTheEmailRow) {
  EXPECT_EQ(L"13800000000", fake()->download_profile.arg<0>(0));
  ASSERT_EQ(1u, fake()->download_photo.size());
  // The dialog exists, idle and open for input, before anyone asks to see it.
  EXPECT_EQ(VERIFY_EMAIL_IDLE, dialog()->GetState());
  EXPECT_TRUE(Unlocked());
  ASSERT_TRUE(LoadProfile(false));
  PhoneAccountContentView* form = page_->form();
  // Laid out: the link reads "添加验证邮箱".
  EXPECT_EQ(UiText(IDS_ACCOUNT_ADD_EMAIL), form->email_link()->text());
  EXPECT_TRUE(form->email_link()->isVisibleTo(form));
  EXPECT_EQ(kAccountDarkTextColor,
            form->nickname_field()->line_edit()->palette().color(QPalette::Text).rgba());
  // The tip host spans the page with 15 pixels free at each side: 760 - 30 = 730 wide, starting at
  // 15.
  EXPECT_EQ(QRect(15, 37, 760 - 30, page_->tip_host()->sizeHint().height()),
            page_->tip_host()->geometry());

  // Save sends the view "normal" and no e-mail.
  form->ButtonPressed(form->save_button());
  ASSERT_EQ(1u, fake()->upload_profile.size());
  EXPECT_EQ("normal", fake()->upload_profile.arg<0>(0).view());
  EXPECT_FALSE(fake()->upload_profile.arg<0>(0).has_email());
  account_test::SaveArtefact(page_.get(), QStringLiteral("phone_account_page"));
}

TEST_F(PhoneAccountPageTest, VerifyEmailBeforeTheProfileWaitsForIt) {
  NavigationParams params("VerifyEmail");
  // Navigation arrives while the profile is still pending, so the page only notes the wish in
  // dialog_wanted and keeps the form in view.
  page_->SetParams(&params);
  EXPECT_TRUE(page_->dialog_wanted());
  EXPECT_FALSE(dialog()->isVisibleTo(page_.get()));
  EXPECT_TRUE(page_->form()->isVisibleTo(page_.get()));
  // A failed download neither opens the dialog nor drops the wish, as the successful profile below
  // still opens it.
  ASSERT_TRUE(fake()->download_profile.AnswerLast(false, scoped_refptr<Protobuf::User>()));
  EXPECT_FALSE(dialog()->isVisibleTo(page_.get()));
  // Called directly because the request recorded by SetUp has just been used up.
  page_->OnProfileDownloaded(true, account_test::Profile("13800000000", "n", "", false));
  EXPECT_TRUE(dialog()->isVisibleTo(page_.get()));
  EXPECT_TRUE(page_->dialog_shown());
  EXPECT_FALSE(page_->form()->isVisibleTo(page_.get()));
}

// The steps share one page and build on each other: text typed for one step stays in the fields
// for the next, and the request counts add up. Moving a step changes what the later ones see.
TEST_F(PhoneAccountPageTest, VerificationFlow) {
  ASSERT_TRUE(LoadProfile(false));
  page_->form()->LinkClicked(page_->form()->email_link(), 0);
  ASSERT_TRUE(dialog()->isVisibleTo(page_.get()));
  dialog()->Layout();
  EXPECT_EQ(64, dialog()->email_field()->max_length());
  EXPECT_EQ(308, dialog()->send_button()->x());
  // The code's caption reads on the dark page like the other captions.
  EXPECT_EQ(kAccountLabelColor,
            dialog()->code_caption()->palette().color(QPalette::WindowText).rgba());
  account_test::SaveArtefact(page_.get(), QStringLiteral("verify_email_dialog"));

  // A bad address: its tip, the inputs stay open, nothing sent.
  Type("bad", "");
  dialog()->ButtonPressed(dialog()->send_button());
  EXPECT_EQ(0u, fake()->request_verify_code.size());
  EXPECT_EQ(UiText(IDS_VERIFY_EMAIL_INVALID), TipOf(dialog()->tip_host()));
  EXPECT_TRUE(Unlocked());

  // Code request: locked until the answer.
  Type("me@x.cn", "");
  dialog()->ButtonPressed(dialog()->send_button());
  ASSERT_EQ(1u, fake()->request_verify_code.size());
  EXPECT_EQ(L"me@x.cn", fake()->request_verify_code.arg<0>(0));
  EXPECT_TRUE(Locked());
  // The table test pairs 124 with a failed call. Here the call itself succeeded, and the tip is
  // the same.
  ASSERT_TRUE(fake()->request_verify_code.AnswerLast(true, 124));
  EXPECT_EQ(UiText(IDS_VERIFY_CODE_TOO_OFTEN), TipOf(dialog()->tip_host()));
  EXPECT_TRUE(Unlocked());
  // An unlisted code: the request is over and failed (the tip that it is
  // under way goes), inputs open.
  dialog()->ButtonPressed(dialog()->send_button());
  EXPECT_EQ(UiText(IDS_VERIFY_CODE_REQUESTING), TipOf(dialog()->tip_host()));
  ASSERT_TRUE(fake()->request_verify_code.AnswerLast(true, 77));
  EXPECT_EQ(UiText(IDS_VERIFY_CODE_SEND_FAILED), TipOf(dialog()->tip_host()));
  EXPECT_TRUE(Unlocked());

  // Verification refused with 103.
  Type("me@x.cn", "123456");
  dialog()->ButtonPressed(dialog()->verify_button());
  ASSERT_EQ(1u, fake()->verify_email.size());
  // This state follows the press of the verify button, while the verify request is unanswered. It
  // does not mean that a code was sent by e-mail, as a finished code request goes back to idle.
  EXPECT_EQ(VERIFY_EMAIL_SENT, dialog()->GetState());
  EXPECT_EQ(L"w4k", fake()->verify_email.arg<0>(0));
  EXPECT_EQ(L"13800000000", fake()->verify_email.arg<1>(0));
  EXPECT_EQ(L"me@x.cn", fake()->verify_email.arg<2>(0));
  EXPECT_EQ(L"123456", fake()->verify_email.arg<3>(0));
  ASSERT_TRUE(fake()->verify_email.AnswerLast(true, 103));
  EXPECT_EQ(UiText(IDS_VERIFY_CODE_REJECTED), TipOf(dialog()->tip_host()));
  EXPECT_EQ(VERIFY_EMAIL_IDLE, dialog()->GetState());
  EXPECT_TRUE(Unlocked());
  // A refused code must not trigger a space request, and the zero here makes the count of one
  // below meaningful.
  EXPECT_EQ(0u, fake()->get_space_info.size());

  // Success: locked for good, fresh space figures through the model.
  dialog()->ButtonPressed(dialog()->verify_button());
  ASSERT_TRUE(fake()->verify_email.AnswerLast(true, 0));
  EXPECT_EQ(UiText(IDS_VERIFY_DONE), TipOf(dialog()->tip_host()));
  EXPECT_EQ(VERIFY_EMAIL_DONE, dialog()->GetState());
  // Unlike the idle state after a refusal, the done state keeps the inputs closed although the
  // answer has arrived.
  EXPECT_TRUE(Locked());
  ASSERT_EQ(1u, fake()->get_space_info.size());
  // The used amount is in bytes: 1 << 30 is 1073741824, shown as 1.00GB. The total is given as 5
  // and shown as 5.00GB.
  ASSERT_TRUE(fake()->get_space_info.AnswerLast(true, account_test::Space(5, int64(1) << 30)));
  EXPECT_EQ(UiText(IDS_SPACE_USED_FORMAT).arg(QStringLiteral("1.00GB"), QStringLiteral("5.00GB")),
            page_->space_view()->space_label()->text());
  // The loaded profile had no address and no second profile was delivered, so both values were
  // filled in by the verification itself.
  EXPECT_TRUE(page_->account_info().email_verified);
  EXPECT_EQ(L"me@x.cn", page_->account_info().email);

  // Back on the main view the row shows the address.
  NavigationParams params("MainView");
  page_->SetParams(&params);
  EXPECT_FALSE(page_->dialog_shown());
  EXPECT_TRUE(page_->form()->email_label()->isVisibleTo(page_->form()));
  EXPECT_FALSE(page_->form()->email_link()->isVisibleTo(page_->form()));
  EXPECT_EQ(QStringLiteral("me@x.cn"), page_->form()->email_label()->text());
  // Still locked when shown again.
  page_->OnCommand(ACCOUNT_SHOW_EMAIL_DIALOG);
  EXPECT_TRUE(Locked());
}

TEST_F(PhoneAccountPageTest, NoAvatarErrorOverTheDialog) {
  page_->OnCommand(ACCOUNT_SHOW_EMAIL_DIALOG);
  // The photo request from SetUp fails while the dialog covers the main view.
  ASSERT_TRUE(fake()->download_photo.AnswerLast(false, 5, std::string()));
  page_->OnCommand(ACCOUNT_SHOW_MAIN_VIEW);
  // The error is dropped, not kept for later: it must not turn up after the return to the main
  // view.
  EXPECT_NE(UiText(IDS_AVATAR_DOWNLOAD_FAILED), TipOf(page_->tip_host()));
  // Even without a tip the failure ends the download, so the avatar link has to be usable.
  EXPECT_TRUE(page_->avatar_view()->link()->isEnabled());
  // The same failure with the main view showing does give the tip, which proves that the open
  // dialog held it back before.
  page_->OnPhotoDownloaded(false, 5, std::string());
  EXPECT_EQ(UiText(IDS_AVATAR_DOWNLOAD_FAILED), TipOf(page_->tip_host()));
}

// No profile is loaded here, yet the e-mail dialog opens at once. The command does not wait for
// the profile as the "VerifyEmail" navigation does.
TEST_F(PhoneAccountPageTest, PasswordDialogAndEmailDialogTakeTurns) {
  page_->OnCommand(ACCOUNT_SHOW_PASSWORD_DIALOG);
  EXPECT_TRUE(page_->password_dialog()->isVisibleTo(page_.get()));
  EXPECT_FALSE(dialog()->isVisibleTo(page_.get()));
  // Goes straight from one dialog to the other without the main view in between, so showing the
  // second must itself hide the first.
  page_->OnCommand(ACCOUNT_SHOW_EMAIL_DIALOG);
  EXPECT_FALSE(page_->password_dialog()->isVisibleTo(page_.get()));
  EXPECT_TRUE(dialog()->isVisibleTo(page_.get()));
  page_->OnCommand(ACCOUNT_SHOW_MAIN_VIEW);
  EXPECT_FALSE(dialog()->isVisibleTo(page_.get()));
  EXPECT_TRUE(page_->form()->isVisibleTo(page_.get()));
}

}  // namespace

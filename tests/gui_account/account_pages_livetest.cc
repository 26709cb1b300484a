// The e-mail account page against the real data layer and the loopback fake
// service: the profile arrives, a password change reaches the service.

#include <memory>
#include <string>

#include <QLabel>

#include <gtest/gtest.h>

#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/account/change_password_dialog.h"
#include "brindle/gui/account/email_account_page.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "tests/fake_service/account_handlers.h"
#include "tests/gui_common/live_data_layer_test.h"

namespace {

// Each test starts logged in as user 42 against the running fake service, so answers arrive
// asynchronously and have to be waited for with RunUntil.
class AccountPagesLiveTest : public gui_test::LiveDataLayerTest {
 protected:
  void SetUp() override {
    gui_test::LiveDataLayerTest::SetUp();
    // The login id, password and user id appear in several calls here and must agree: the log-in
    // below and the profile and password handlers all refer to the same account.
    AddUser("me@w4k.cn", "oldpass1", 42, "nick");
    fake::FakeProfile profile;
    profile.login_id = "me@w4k.cn";
    profile.account_type = "w4k";
    profile.nick_name = "nick";
    profile.user_id = 42;
    account_service_->SetProfile(profile);
    account_service_->SetPassword("me@w4k.cn", "oldpass1");
    // The service gets its data before it starts, and the modules are initialised before the
    // log-in that uses them.
    StartService();
    root()->modules()->InitModules();
    ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"me@w4k.cn", L"w4k", L"oldpass1"));
  }
};

TEST_F(AccountPagesLiveTest, ProfileArrivesAndPasswordChangeReachesTheService) {
  auto page = std::make_unique<EmailAccountPage>(page_context());
  page->resize(760, 520);
  // The page asks for its profile by itself when it is built. If the wait fails, the message
  // prints the tip, the user id and the label, which shows how far the page got.
  ASSERT_TRUE(RunUntil([&]() { return page->form()->login_label()->text() == "me@w4k.cn"; }))
      << page->tip_host()->bubble()->text().toStdString() << " " << page->account_info().user_id
      << " " << page->form()->login_label()->text().toStdString();

  ChangePasswordDialog* dialog = page->password_dialog();
  page->OnCommand(ACCOUNT_SHOW_PASSWORD_DIALOG);
  dialog->old_field()->SetText(QStringLiteral("wrongpass"));
  dialog->new_field()->SetText(QStringLiteral("newpass2"));
  dialog->repeat_field()->SetText(QStringLiteral("newpass2"));
  dialog->ButtonPressed(dialog->confirm_button());
  // The confirm button is disabled while a request is under way, so its coming back marks the
  // arrival of the answer.
  ASSERT_TRUE(RunUntil([&]() { return dialog->confirm_button()->isEnabled(); }));
  EXPECT_EQ(UiText(IDS_PASSWORD_CHANGE_FAILED), dialog->tip_host()->bubble()->text());
  EXPECT_EQ("oldpass1", account_service_->Password("me@w4k.cn"));
  // A refused change keeps the typed text, which is why the second attempt below replaces just the
  // old password.
  EXPECT_EQ(QStringLiteral("newpass2"), dialog->new_field()->text());

  dialog->old_field()->SetText(QStringLiteral("oldpass1"));
  dialog->ButtonPressed(dialog->confirm_button());
  ASSERT_TRUE(RunUntil([&]() { return dialog->confirm_button()->isEnabled(); }));
  EXPECT_EQ(UiText(IDS_PASSWORD_CHANGED), dialog->tip_host()->bubble()->text());
  EXPECT_EQ("newpass2", account_service_->Password("me@w4k.cn"));
  EXPECT_TRUE(dialog->old_field()->text().isEmpty());

  // Log-out with a request pending: the late answer is dropped.
  page->OnDialogCommand(ACCOUNT_SAVE_PROFILE);
  // The page goes first, while the modules it was built on still run.
  page.reset();
  root()->modules()->ShutdownModules();
}

}  // namespace

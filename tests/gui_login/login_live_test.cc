// The login view over the program's own data layer against the loopback
// fake service, with the in-memory password keyring: a remembered password
// logs in by itself at the next start, a re-login window only fills the
// fields, and "login_type" follows the auto-login box.

#include <memory>

#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/login/login_form.h"
#include "brindle/gui/login/login_rules.h"
#include "brindle/gui/login/new_login_view.h"
#include "brindle/gui/timed_tip_view.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "gtest/gtest.h"
#include "tests/gui_common/live_data_layer_test.h"

namespace gui_test {
namespace {

const int64 kAnn = 42;

class LoginLiveTest : public LiveDataLayerTest {
 protected:
  void SetUp() override {
    LiveDataLayerTest::SetUp();
    AddUser("13800138000", "secret-pw", kAnn, "Ann");
    ASSERT_NO_FATAL_FAILURE(StartService());
    controller_ = new WorkflowController(root()->controller_parts());
  }
  void TearDown() override {
    view_.reset();
    // The controller goes before the root whose parts it works through.
    controller_ = nullptr;
    LiveDataLayerTest::TearDown();
  }

  GuiDataManager* manager() { return root()->modules(); }
  // A new view, as the window made at start (or after a log-out) makes it.
  void MakeView(bool relogin) {
    view_ = std::make_unique<NewLoginView>(page_context(), [this] { ++done_; });
    view_->SetSuppressAutoLogin(relogin);
  }
  int LoginType() {
    int32 value = -1;
    root()->data_layer()->CreateConfiguration(false)->GetValue("login_type", &value);
    return value;
  }
  // What a log-out does to the data side: modules down and up again.
  void Restart() {
    view_.reset();
    manager()->ShutdownModules();
    manager()->InitModules();
  }

  scoped_refptr<WorkflowController> controller_;
  std::unique_ptr<NewLoginView> view_;
  int done_ = 0;
};

TEST_F(LoginLiveTest, RememberedPasswordLogsInByItselfNextTime) {
  manager()->InitModules();
  MakeView(false);
  LoginForm* own = view_->form(LOGIN_KIND_OWN);
  own->SetFields(QStringLiteral("13800138000"), QStringLiteral("secret-pw"));
  own->SetCheckBoxes(true, true);
  view_->OnLoginFormSubmitted(own);
  ASSERT_TRUE(RunUntil([&] { return done_ == 1; }));
  EXPECT_EQ(1, LoginType());

  // The next start: filled in with the placeholder, logged in by itself.
  Restart();
  MakeView(false);
  ASSERT_TRUE(RunUntil([&] { return done_ == 2; }));
  own = view_->form(LOGIN_KIND_OWN);
  EXPECT_EQ(QStringLiteral("13800138000"), own->login_id());
  EXPECT_EQ(RememberedPasswordPlaceholder(), own->password());
  EXPECT_TRUE(own->auto_login_checked());
  EXPECT_EQ(1, LoginType());

  // A re-login window fills the fields and waits.
  Restart();
  MakeView(true);
  own = view_->form(LOGIN_KIND_OWN);
  ASSERT_TRUE(RunUntil([&] { return own->password() == RememberedPasswordPlaceholder(); }));
  RunPending();
  EXPECT_FALSE(view_->busy());
  EXPECT_EQ(2, done_);
  // Its submit logs in with the kept password; turning auto-login off is
  // written.
  own->SetCheckBoxes(true, false);
  view_->OnLoginFormSubmitted(own);
  ASSERT_TRUE(RunUntil([&] { return done_ == 3; }));
  EXPECT_EQ(0, LoginType());
}

TEST_F(LoginLiveTest, NotRememberedMeansTypedAgain) {
  manager()->InitModules();
  MakeView(false);
  LoginForm* own = view_->form(LOGIN_KIND_OWN);
  own->SetFields(QStringLiteral("13800138000"), QStringLiteral("wrong-pw"));
  view_->OnLoginFormSubmitted(own);
  ASSERT_TRUE(RunUntil([&] { return !view_->busy(); }));
  EXPECT_EQ(QStringLiteral("用户名或密码错误"), own->tip_host()->tip_view()->text());
  own->SetFields(QStringLiteral("13800138000"), QStringLiteral("secret-pw"));
  view_->OnLoginFormSubmitted(own);
  ASSERT_TRUE(RunUntil([&] { return done_ == 1; }));

  Restart();
  MakeView(false);
  own = view_->form(LOGIN_KIND_OWN);
  ASSERT_TRUE(RunUntil([&] { return !own->login_id().isEmpty(); }));
  EXPECT_TRUE(own->password().isEmpty());
  EXPECT_FALSE(view_->busy());
  EXPECT_EQ(1, done_);
}

}  // namespace
}  // namespace gui_test

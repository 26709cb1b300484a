// The home page over the real data layer and the loopback fake service.

#include <QLabel>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/user_profile_model.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/home/home_news_list_view.h"
#include "brindle/gui/home/home_page.h"
#include "brindle/gui/home/home_space_panel.h"
#include "brindle/shell/app_page_factories.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "gtest/gtest.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/gui_common/recording_url_opener.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// The user id given to the account, its profile, space and tasks in the fake, and looked for again
// in the invitation address.
const int64 kAlice = 42;

// The smallest host a navigator can show pages in: the whole widget is the page area.
class HostWidget : public QWidget, public PageHost {
 public:
  HostWidget() { resize(800, 600); }
  void ShowPageView(QWidget* view) override {
    // setParent() hides the widget and makes it a child of this host, so the geometry is set after
    // it and show() has to follow.
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
  }
  void HidePageView(QWidget* view) override { view->hide(); }
};

class HomePageLiveTest : public gui_test::LiveDataLayerTest {
 protected:
  void SetUp() override {
    LiveDataLayerTest::SetUp();
    AddUser("alice@x.cn", "pass", kAlice, "爱丽丝");
    fake::FakeProfile profile;
    profile.login_id = "alice@x.cn";
    profile.account_type = "mail";
    profile.user_id = kAlice;
    account_service_->SetProfile(profile);
    fake::FakeSpace space;
    // The two figures have different units: the total is in MB, the used space in bytes. 2048 is
    // shown as 2.00GB and 512 << 20 as 0.50GB.
    space.total_size = 2048;
    space.album_used = int64_t{512} << 20;
    account_service_->SetSpace(kAlice, space);
    // A task with status true is done and loses its button; one with status false keeps it.
    service_.SetUserTasks(kAlice,
                          "[{\"status\":true,\"taskName\":\"CreateAlbum\"},"
                          "{\"status\":false,\"taskName\":\"ShareAlbumTask\"}]");
    // The first entry becomes a message row, the second a row about user 77, built from its
    // parameters since its message is empty.
    account_service_->SetHomeLog(
        "[{\"id\":\"1\",\"type\":0,\"event\":\"novice\",\"message\":\"<b>欢迎</b>\","
        "\"createTime\":1},"
        "{\"id\":\"2\",\"type\":2,\"event\":\"addedAsContact\",\"message\":\"\","
        "\"createTime\":2,\"params\":{\"ownerId\":77,\"ownerAccountType\":\"mail\","
        "\"ownerLoginId\":\"bob@x.cn\"}}]");
    account_service_->set_push_hold(std::chrono::milliseconds(100));
    ASSERT_NO_FATAL_FAILURE(StartService());
    controller_ = new WorkflowController(root()->controller_parts());
  }

  void TearDown() override {
    // The pages' views are children of the host, so the pages go first, then the navigator lets go
    // of the host, and only then is the host deleted.
    root()->navigator()->DestroyAllPages();
    root()->navigator()->SetHost(nullptr);
    host_.reset();
    // The controller goes before the root whose parts it works through.
    controller_ = nullptr;
    LiveDataLayerTest::TearDown();
  }

  scoped_refptr<WorkflowController> controller_;
  std::unique_ptr<HostWidget> host_;
};

TEST_F(HomePageLiveTest, ShowsTheServicesFiguresLogAndTasksAndOpensAnInvitation) {
  GuiDataManager* manager = root()->modules();
  manager->InitModules();
  ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass"));
  manager->GetUserProfileModel()->DownloadProfile();
  // The profile arrives later, through the loop; the page is shown once the user id is known.
  ASSERT_TRUE(RunUntil([&]() { return manager->GetUserProfileModel()->GetUserId(nullptr); }));

  host_ = std::make_unique<HostWidget>();
  host_->show();
  root()->navigator()->SetHost(host_.get());
  // The navigator can make the home page only after its factory is registered.
  RegisterAppPageFactories(root()->makers(), page_context());
  ASSERT_TRUE(root()->navigator()->NavigateTo(kHomePageId));
  HomePage* page = dynamic_cast<HomePage*>(root()->navigator()->current_page());
  ASSERT_TRUE(page);
  HomeContentView* content = static_cast<HomeContentView*>(page->scroll_view()->GetContents());

  const QString figures = QString::fromUtf8("已使用0.50GB，共2.00GB");
  // The answers come over the loopback connection in their own time, so each part of the page is
  // waited for instead of being checked at once.
  ASSERT_TRUE(RunUntil([&]() { return content->space_panel()->usage_label()->text() == figures; }));
  ASSERT_TRUE(RunUntil([&]() { return content->news_list()->rows().size() == 2; }));
  const std::vector<HomeNewsItemView*>& rows = content->news_list()->rows();
  EXPECT_EQ(1, rows[0]->mode());
  // The markup has passed through the service and the data layer and is still plain characters in
  // the label.
  EXPECT_EQ(QString::fromUtf8("<b>欢迎</b>"), rows[0]->findChild<QLabel*>()->text());
  EXPECT_EQ(3, rows[1]->mode());
  EXPECT_EQ(77, rows[1]->row_id());
  ASSERT_TRUE(RunUntil(
      [&]() { return !content->task_button(HOME_TASK_CREATE_ALBUM)->isVisibleTo(content); }));
  // Checked after the wait for the other button. Before the tasks arrive this one shows anyway,
  // and the check would prove nothing.
  EXPECT_TRUE(content->task_button(HOME_TASK_SHARE_ALBUM)->isVisibleTo(content));

  // In place before the click, so that the address is recorded and no browser is started.
  gui_test::RecordingUrlOpener opener;
  content->shortcut(HOME_SHORTCUT_INVITE)->click();
  ASSERT_TRUE(RunUntil([&]() { return !opener.urls().empty(); }));
  // The number in the address is kAlice, which shows that the invitation was made for the
  // logged-in user.
  EXPECT_EQ(std::vector<QString>{"http://127.0.0.1/invite?from=42"}, opener.texts());
}

}  // namespace

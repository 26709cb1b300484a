// The main window over the program's own data layer and the loopback fake
// service: the left panel after the log-in (own albums, a friend's shared
// album under the friend with the friend's face photo), a pushed share in
// the message bar opening its album, and photos dropped on an album moved on
// the service. Whole-window renders go to the test artefacts.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include "base/base64.h"
#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/user_profile_model.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/controls/tree/tree_view_item.h"
#include "brindle/gui/frame/left_scroll_view.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/frame/main_panes.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/main_window.h"
#include "brindle/gui/frame/message_view.h"
#include "brindle/gui/frame/top_bar_view.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/home/message_line_view.h"
#include "brindle/shell/app_page_factories.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "gtest/gtest.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/gui_window/window_test_util.h"
#include "tests/image/test_images.h"

namespace {

const int64 kAlice = 42;
const int64 kBob = 43;

// The login view: the test reports the log-in when the data layer is in.
class LoginStandIn : public QWidget {
 public:
  explicit LoginStandIn(LoginDoneHandler done) : done(std::move(done)) {}
  LoginDoneHandler done;
};

// The rows of a tree as "text" and children in brackets.
std::string Rows(TreeViewItem* item) {
  std::string text;
  for (int i = 0; i < item->child_count(); ++i) {
    TreeViewItem* child = item->GetChild(i);
    if (!text.empty()) text += " ";
    text += child->text().toStdString();
    if (child->child_count()) text += "[" + Rows(child) + "]";
  }
  return text;
}

bool SaveArtefact(QWidget* widget, const QString& name) {
  const QString dir = QStringLiteral(BRINDLE_WINDOW_ARTEFACT_DIR);
  return QDir().mkpath(dir) && widget->grab().save(dir + QStringLiteral("/") + name);
}

class WindowLiveTest : public gui_test::LiveDataLayerTest {
 protected:
  void SetUp() override {
    LiveDataLayerTest::SetUp();
    AddUser("alice@x.cn", "pass", kAlice, "爱丽丝");
    AddUser("bob@x.cn", "pass", kBob, "鲍勃");
    AddAlbum(kAlice, 1, "旅行", {11, 12, 13});
    AddAlbum(kAlice, 2, "家", {14});
    AddAlbum(kBob, 3, "鲍勃的照片", {31});
    ShareWithAlice(3, "鲍勃");
    account_service_->SetAvatar(kBob, image_test::MakeJpeg(32, 32));
    fake::FakeProfile profile;
    profile.login_id = "alice@x.cn";
    profile.account_type = "mail";
    profile.nick_name = "爱丽丝";
    profile.user_id = kAlice;
    account_service_->SetProfile(profile);
    // Empty polls come back soon, so that nothing waits long at the end.
    account_service_->set_push_hold(std::chrono::milliseconds(100));
    ASSERT_NO_FATAL_FAILURE(StartService());

    controller_ = new WorkflowController(root()->controller_parts());
    RegisterAppPageFactories(root()->makers(), page_context());
    root()->navigator()->RegisterFactory(kPhotosPageId, &photos_page_);
    root()->makers()->SetLoginView([this](bool relogin, LoginDoneHandler done) {
      login_ = new LoginStandIn(std::move(done));
      return login_.data();
    });
    root()->makers()->SetTopBar([this] { return new TopBarView(page_context()); });
    hub_ = root()->hub();
    root()->makers()->SetMainWindow(
        [this](bool relogin) { return std::make_unique<MainWindow>(page_context(), relogin); });
    controller_->Init();
    root()->navigator()->AddObserver(&navigations_);
  }

  void TearDown() override {
    root()->navigator()->RemoveObserver(&navigations_);
    if (hub_) hub_->DestroyMainWindowForShutdown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    root()->makers()->SetLoginView(nullptr);
    root()->makers()->SetTopBar(nullptr);
    if (controller_) controller_->Shutdown();
    // The controller goes before the root whose parts it works through.
    controller_ = nullptr;
    LiveDataLayerTest::TearDown();
  }

  // Bob's album |album| shared with alice: a linked-in copy in her world.
  void ShareWithAlice(int64 album, const std::string& sharer) {
    fake::FakeUserWorld bob = world_.Snapshot(kBob);
    fake::FakeCollection* source = bob.FindAlbum(Id(album).ToBytes());
    ASSERT_TRUE(source);
    Protobuf::Collection shared = source->collection;
    shared.set_type(Protobuf::LINKED_IN);
    shared.set_owner_id(kBob);
    shared.set_shared_from(sharer);
    world_.PutAlbum(kAlice, shared);
    for (const std::string& photo : source->photo_ids)
      world_.PutPhoto(kAlice, bob.photos[photo], {shared.id()});
  }

  // Makes the window, logs alice in through the data layer, reports the
  // log-in to the window and waits for the panel's albums.
  void LogInToWindow() {
    hub_->CreateMainWindow(false);
    window_ = dynamic_cast<MainWindow*>(hub_->main_window()->GetWidget());
    ASSERT_TRUE(window_);
    ASSERT_TRUE(login_);
    ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass"));
    root()->modules()->GetUserProfileModel()->DownloadProfile();
    login_->done();
    window_->resize(1000, 700);
    panel_ = dynamic_cast<LeftScrollView*>(hub_->left_panel());
    ASSERT_TRUE(panel_);
    ASSERT_TRUE(RunUntil([&] { return RowsOf(ALBUM_LIST_FRIENDS) == "鲍勃[鲍勃的照片]"; }))
        << RowsOf(ALBUM_LIST_FRIENDS);
    ASSERT_TRUE(RunUntil([&] { return RowsOf(ALBUM_LIST_MINE) == "旅行 家"; }))
        << RowsOf(ALBUM_LIST_MINE);
  }

  LeftViewAlbumItem* List(int kind) { return panel_->left_view()->album_list(kind); }
  std::string RowsOf(int kind) { return Rows(List(kind)->tree()->GetRoot()); }
  AlbumsModel* albums() { return root()->modules()->GetAlbumsModel(); }

  scoped_refptr<WorkflowController> controller_;
  MainUIHub* hub_ = nullptr;
  QPointer<LoginStandIn> login_;
  QPointer<MainWindow> window_;
  LeftScrollView* panel_ = nullptr;
  DefaultAppPageFactory<window_test::BlankPage> photos_page_;
  window_test::NavigationRecorder navigations_;
};

TEST_F(WindowLiveTest, PanelAndPushedShareAfterTheLogIn) {
  ASSERT_NO_FATAL_FAILURE(LogInToWindow());
  EXPECT_TRUE(List(ALBUM_LIST_OTHER)->isHidden());
  // The friend row carries the friend's face photo.
  TreeViewItem* bob = List(ALBUM_LIST_FRIENDS)->FindFriendRow(kBob);
  ASSERT_TRUE(bob);
  ASSERT_TRUE(RunUntil([&] { return bob->icon_image() != nullptr; }));
  EXPECT_EQ(QSize(32, 32), bob->icon_image()->size());
  EXPECT_EQ(1, account_service_->avatar_downloads(kBob));

  // A share pushed by the service: the bar shows it with a link to the album.
  ASSERT_TRUE(RunUntil([&] { return account_service_->waiting_polls() > 0; }));
  account_service_->QueuePush(
      "[{\"id\":\"9\",\"type\":1,\"event\":\"share\",\"message\":\"鲍勃 与你分享了相册\","
      "\"createTime\":1700000000000,\"params\":{\"album_id\":\"" +
      base::Base64Encode(Id(3).ToBytes()) +
      "\",\"owner_type\":\"mail\",\"owner_id\":\"bob@x.cn\",\"user_id\":43}}]");
  MessageView* bar = dynamic_cast<MessageView*>(hub_->message_bar());
  ASSERT_TRUE(bar);
  ASSERT_TRUE(RunUntil([&] { return bar->isVisible(); }));
  QList<Link*> links = bar->text_view()->findChildren<Link*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(1, links.size());
  EXPECT_EQ(QStringLiteral("鲍勃的照片"), links[0]->text());

  RunPending();
  EXPECT_TRUE(SaveArtefact(window_, QStringLiteral("window_live_message_bar.png")));
  window_->showMaximized();
  ASSERT_TRUE(RunUntil([&] { return window_->isMaximized(); }));
  RunPending();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(SaveArtefact(window_, QStringLiteral("window_live_maximized.png")));

  // The link opens the album's photos.
  navigations_.pages.clear();
  QTest::mouseClick(links[0], Qt::LeftButton);
  ASSERT_FALSE(navigations_.pages.empty());
  EXPECT_EQ("w4k.photos display " + std::to_string(Id(3).low), navigations_.pages.back());
  EXPECT_EQ(Id(3), hub_->GetCurrentAlbumId());
  EXPECT_TRUE(List(ALBUM_LIST_FRIENDS)->FindAlbumRow(Id(3))->IsSelected());
}

TEST_F(WindowLiveTest, PhotosDroppedOnAnAlbumMoveOnTheService) {
  ASSERT_NO_FATAL_FAILURE(LogInToWindow());
  ASSERT_TRUE(RunUntil([&] { return albums()->GetAlbumPhotoIds(Id(1), nullptr); }));

  QMimeData photos;
  window_test::SetPhotoDragData(Id(1), {Id(11), Id(12)}, &photos);
  LeftViewAlbumItem* mine = List(ALBUM_LIST_MINE);
  const window_test::DragOutcome outcome =
      window_test::DragOnto(mine->tree()->tree_view(), mine->FindAlbumRow(Id(2)), &photos);
  EXPECT_TRUE(outcome.dropped);
  EXPECT_EQ(Qt::MoveAction, outcome.drop_action);

  // The library handlers keep the albums' photo lists.
  auto album_photos = [&](int64 album) {
    return library_service_->AlbumPhotos(Id(album).ToBytes());
  };
  const std::vector<std::string> moved_in = {Id(14).ToBytes(), Id(11).ToBytes(), Id(12).ToBytes()};
  ASSERT_TRUE(RunUntil([&] { return album_photos(2) == moved_in; }));
  EXPECT_EQ(std::vector<std::string>{Id(13).ToBytes()}, album_photos(1));
  // The model follows the data layer's events.
  ASSERT_TRUE(RunUntil([&] { return !albums()->FindAlbum(Id(1))->HasPhoto(Id(11)); }));
  EXPECT_TRUE(albums()->FindAlbum(Id(2))->HasPhoto(Id(12)));
}

}  // namespace

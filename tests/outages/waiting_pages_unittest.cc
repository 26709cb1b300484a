// What the pages say while the service cannot be reached or the albums are
// on their way: the album pages' placeholder and counts only after a
// synchronisation completed, a line before that and while a failed one
// waits (not once it runs again); the left panel's line; the task page's
// line, true beside tasks that failed for good, and 全部开始 for failed
// uploads; the login view's signing-in tip; the second start's message;
// each line naming the service while it answers errors, the network while
// it is cut. On the fake data layer.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QTest>

#include "brindle/data/albums.h"
#include "brindle/data/data_folder.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/albums/album_list_page.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/albums/title_views.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/frame/left_scroll_view.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/waiting_texts.h"
#include "brindle/gui/login/new_login_view.h"
#include "brindle/gui/tasks/task_page.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/timed_tip_view.h"
#include "brindle/shell/app_main.h"
#include "brindle/shell/profile_lock.h"
#include "brindle/shell/program_root.h"
#include "core/transfer/photo_importer.h"
#include "gtest/gtest.h"
#include "tests/gui_common/scoped_program_config.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_models/models_test.h"
#include "tests/gui_tasks/task_test_support.h"
#include "tests/gui_theme/fake_clock_timer.h"

namespace {

using gui_test::Collection;
using gui_test::Id;

TEST(AlbumPageNoticeRules, ThePlaceholderOnlyAfterASync) {
  struct Case {
    bool has_albums, synced, waiting;
    AlbumPageNotice notice;
  } cases[] = {
      {false, false, false, AlbumPageNotice::kSyncing},
      {false, true, false, AlbumPageNotice::kEmptyTip},
      {true, false, false, AlbumPageNotice::kNone},
      {true, true, false, AlbumPageNotice::kNone},
      {false, false, true, AlbumPageNotice::kWaiting},
      {false, true, true, AlbumPageNotice::kWaiting},
      {true, false, true, AlbumPageNotice::kWaiting},
      {true, true, true, AlbumPageNotice::kWaiting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.has_albums << c.synced << c.waiting);
    EXPECT_EQ(c.notice, GetAlbumPageNotice(c.has_albums, c.synced, c.waiting));
  }
}

// Each waiting line has its words for a cut network and for a service that
// answers errors; the latter name the service, never the network or a
// connection that cannot be made.
TEST(WaitingTextRules, EachLineNamesWhatItWaitsFor) {
  struct Case {
    WaitingLine line;
    UiTextId network, service;
  } cases[] = {
      {WaitingLine::kLeftPanelAlbums, IDS_LEFT_PANEL_ALBUMS_WAITING,
       IDS_LEFT_PANEL_ALBUMS_SERVICE_WAITING},
      {WaitingLine::kAlbumPages, IDS_ALBUMS_SYNC_WAITING, IDS_ALBUMS_SYNC_SERVICE_WAITING},
      {WaitingLine::kAllTasks, IDS_TASK_WAITING_FOR_NETWORK, IDS_TASK_WAITING_FOR_SERVICE},
      {WaitingLine::kWaitingTasks, IDS_TASK_WAITING_ONES_FOR_NETWORK,
       IDS_TASK_WAITING_ONES_FOR_SERVICE},
  };
  const QString network_words[] = {QStringLiteral("网络"), QStringLiteral("无法连接")};
  for (const Case& c : cases) {
    SCOPED_TRACE(UiText(c.network).toStdString());
    EXPECT_EQ(c.network, WaitingTextId(c.line, Brindle::WaitReason::kNetwork));
    EXPECT_EQ(c.network, WaitingTextId(c.line, Brindle::WaitReason::kNone));
    EXPECT_EQ(c.service, WaitingTextId(c.line, Brindle::WaitReason::kServiceErrors));
    const QString service = UiText(c.service);
    EXPECT_FALSE(service.isEmpty());
    EXPECT_TRUE(service.contains(QStringLiteral("服务器"))) << service.toStdString();
    for (const QString& words : network_words)
      EXPECT_FALSE(service.contains(words)) << service.toStdString();
  }
}

class WaitingPagesTest : public gui_test::ModelsTest {
 protected:
  void TearDown() override {
    page_.reset();
    parent_.reset();
    panel_.reset();
    tasks_.reset();
    root()->modules()->ShutdownModules();
    gui_test::ModelsTest::TearDown();
  }

  AlbumListPage* MakeAlbumsPage() {
    parent_ = std::make_unique<QWidget>();
    parent_->resize(800, 600);
    page_ = std::make_unique<MyAlbumsPage>(page_context());
    page_->setParent(parent_.get());
    page_->resize(800, 600);
    parent_->show();
    RunPending();
    return page_.get();
  }

  QString LineText() { return page_->sync_line() ? page_->sync_line()->text() : QString(); }

  std::unique_ptr<QWidget> parent_;
  std::unique_ptr<AlbumListPage> page_;
  std::unique_ptr<LeftScrollView> panel_;
  std::unique_ptr<TaskPage> tasks_;
};

// A user whose cache holds no album yet: "no albums" is said only once a
// synchronisation completed; before, the page says the albums are on their
// way, and while a failed synchronisation waits, that the service cannot be
// reached (also above albums already listed).
TEST_F(WaitingPagesTest, AlbumPagesSayWhatTheSyncIsDoing) {
  LoadAlbums({});
  AlbumListPage* page = MakeAlbumsPage();
  EXPECT_EQ(nullptr, page->empty_tip());
  EXPECT_EQ(UiText(IDS_ALBUMS_SYNCING), LineText());
  EXPECT_TRUE(page->sync_line()->isVisible());

  Raise(&Brindle::DataEventObserver::OnSyncError);
  Raise(&Brindle::DataEventObserver::OnSyncWaiting, int64(2000));
  EXPECT_EQ(nullptr, page->empty_tip());
  EXPECT_EQ(UiText(IDS_ALBUMS_SYNC_WAITING), LineText());
  // Alone, the line stands in the middle of the list's place.
  EXPECT_EQ(page->scroll_view()->geometry(), page->sync_line()->geometry());

  // The sync runs again: the service answers, the albums are on their way;
  // the albums it lists show without a line.
  Raise(&Brindle::DataEventObserver::OnSyncStarted);
  EXPECT_EQ(UiText(IDS_ALBUMS_SYNCING), LineText());
  Raise(&Brindle::DataEventObserver::OnAlbumAdded, Collection(1, "a"));
  ASSERT_EQ(1, page->list()->GetItemCount());
  EXPECT_EQ(nullptr, page->sync_line());
  // It fails again: the line says so above the album listed.
  Raise(&Brindle::DataEventObserver::OnSyncError);
  Raise(&Brindle::DataEventObserver::OnSyncWaiting, int64(4000));
  EXPECT_EQ(UiText(IDS_ALBUMS_SYNC_WAITING), LineText());
  EXPECT_LE(page->sync_line()->geometry().bottom(), page->scroll_view()->geometry().top());
  Raise(&Brindle::DataEventObserver::OnSyncStarted);
  EXPECT_EQ(nullptr, page->sync_line());

  Raise(&Brindle::DataEventObserver::OnSyncCompleted);
  EXPECT_EQ(nullptr, page->sync_line());
  EXPECT_EQ(nullptr, page->empty_tip());
  // Now an empty list means no albums.
  Raise(&Brindle::DataEventObserver::OnAlbumDeleted, Id(1));
  ASSERT_NE(nullptr, page->empty_tip());
  EXPECT_EQ(nullptr, page->sync_line());
  // A later sync that waits says so, in place of the placeholder.
  Raise(&Brindle::DataEventObserver::OnSyncWaiting, int64(1000));
  EXPECT_EQ(nullptr, page->empty_tip());
  EXPECT_EQ(UiText(IDS_ALBUMS_SYNC_WAITING), LineText());
}

TEST_F(WaitingPagesTest, TheLeftPanelSaysAlbumsAreOnTheirWay) {
  panel_ = std::make_unique<LeftScrollView>(page_context());
  panel_->resize(200, 600);
  panel_->Layout();
  QLabel* notice = panel_->left_view()->sync_notice();
  ASSERT_NE(nullptr, notice);
  struct Step {
    void (Brindle::DataEventObserver::*event)();
    bool shown;
    UiTextId text;
  } steps[] = {
      {nullptr, true, IDS_LEFT_PANEL_ALBUMS_SYNCING},
      {&Brindle::DataEventObserver::OnSyncStarted, true, IDS_LEFT_PANEL_ALBUMS_SYNCING},
      {&Brindle::DataEventObserver::OnSyncCompleted, false, IDS_LEFT_PANEL_ALBUMS_SYNCING},
      {&Brindle::DataEventObserver::OnSyncStarted, false, IDS_LEFT_PANEL_ALBUMS_SYNCING},
  };
  for (const Step& step : steps) {
    if (step.event) Raise(step.event);
    EXPECT_EQ(step.shown, !notice->isHidden());
    if (step.shown) {
      EXPECT_EQ(UiText(step.text), notice->text());
    }
  }
  Raise(&Brindle::DataEventObserver::OnSyncWaiting, int64(4000));
  EXPECT_FALSE(notice->isHidden());
  EXPECT_EQ(UiText(IDS_LEFT_PANEL_ALBUMS_WAITING), notice->text());
  // The entries below move down to make room for it.
  const std::vector<QWidget*>& entries = panel_->left_view()->entries();
  EXPECT_EQ(notice->geometry().bottom() + 1, entries.back()->geometry().top());
  // Started again, the sync lists what it finds: the service is reached.
  Raise(&Brindle::DataEventObserver::OnSyncStarted);
  EXPECT_TRUE(notice->isHidden());
  Raise(&Brindle::DataEventObserver::OnSyncWaiting, int64(8000));
  EXPECT_EQ(UiText(IDS_LEFT_PANEL_ALBUMS_WAITING), notice->text());
  Raise(&Brindle::DataEventObserver::OnSyncCompleted);
  EXPECT_TRUE(notice->isHidden());
}

// While the service answers errors the lines say so, and while the network
// is cut (also when the service failed before), that; each notice says
// which it is now.
TEST_F(WaitingPagesTest, TheLinesNameTheServiceWhileItAnswersErrors) {
  LoadAlbums({});
  AlbumListPage* page = MakeAlbumsPage();
  panel_ = std::make_unique<LeftScrollView>(page_context());
  panel_->resize(200, 600);
  panel_->Layout();
  QLabel* notice = panel_->left_view()->sync_notice();
  tasks_ = std::make_unique<TaskPage>(page_context());
  tasks_->resize(800, 600);
  tasks_->show();
  RunPending();
  struct Step {
    const char* name;
    Brindle::WaitReason outage;
  } steps[] = {
      {"the service answers 500", Brindle::WaitReason::kServiceErrors},
      {"the network is cut", Brindle::WaitReason::kNetwork},
      {"the service answers 500 again", Brindle::WaitReason::kServiceErrors},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // What waits tells what for before it tells that it waits.
    Raise(&Brindle::DataEventObserver::OnWaitReason, Brindle::WaitingWork::kSync, step.outage);
    Raise(&Brindle::DataEventObserver::OnWaitReason, Brindle::WaitingWork::kUploads, step.outage);
    Raise(&Brindle::DataEventObserver::OnSyncError);
    Raise(&Brindle::DataEventObserver::OnSyncWaiting, int64(2000));
    Raise(&Brindle::DataEventObserver::OnUploadsWaiting, true);
    RunPending();
    EXPECT_EQ(UiText(WaitingTextId(WaitingLine::kAlbumPages, step.outage)), LineText());
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(UiText(WaitingTextId(WaitingLine::kLeftPanelAlbums, step.outage)), notice->text());
    ASSERT_NE(nullptr, tasks_->waiting_line());
    EXPECT_EQ(UiText(WaitingTextId(WaitingLine::kAllTasks, step.outage)),
              tasks_->waiting_line()->text());
  }
  EXPECT_EQ(UiText(IDS_ALBUMS_SYNC_SERVICE_WAITING), LineText());
  // While they wait, the cut of the network is told: the lines follow.
  Raise(&Brindle::DataEventObserver::OnWaitReason, Brindle::WaitingWork::kSync,
        Brindle::WaitReason::kNetwork);
  Raise(&Brindle::DataEventObserver::OnWaitReason, Brindle::WaitingWork::kUploads,
        Brindle::WaitReason::kNetwork);
  RunPending();
  EXPECT_EQ(UiText(IDS_ALBUMS_SYNC_WAITING), LineText());
  EXPECT_EQ(UiText(IDS_LEFT_PANEL_ALBUMS_WAITING), notice->text());
  ASSERT_NE(nullptr, tasks_->waiting_line());
  EXPECT_EQ(UiText(IDS_TASK_WAITING_FOR_NETWORK), tasks_->waiting_line()->text());
  // Over: no line any more.
  Raise(&Brindle::DataEventObserver::OnSyncStarted);
  Raise(&Brindle::DataEventObserver::OnSyncCompleted);
  Raise(&Brindle::DataEventObserver::OnUploadsWaiting, false);
  RunPending();
  EXPECT_TRUE(notice->isHidden());
  EXPECT_EQ(nullptr, page->sync_line());
  EXPECT_EQ(nullptr, tasks_->waiting_line());
}

// The albums' count, and an album's count of photos, show only once a
// synchronisation completed: before, they may be on their way still (a
// sync that waits, cut off after a few of them).
TEST_F(WaitingPagesTest, CountsShowOnlyOnceKnown) {
  LoadAlbums({Collection(1, "a"), Collection(2, "b")});
  AlbumListPage* page = MakeAlbumsPage();
  ASSERT_EQ(2, page->list()->GetItemCount());
  TitleLabel* count = page->title_view()->count_label();
  EXPECT_TRUE(count->text().isEmpty());
  Raise(&Brindle::DataEventObserver::OnSyncError);
  Raise(&Brindle::DataEventObserver::OnSyncWaiting, int64(2000));
  Raise(&Brindle::DataEventObserver::OnAlbumAdded, Collection(3, "c"));
  EXPECT_TRUE(count->text().isEmpty()) << "3 of how many?";

  auto photos = std::make_unique<PhotoListPage>(page_context());
  photos->setParent(parent_.get());
  photos->resize(800, 600);
  NavigationParams params("display");
  params.SetUniqueID(kAlbumParamKey, Id(1));
  photos->SetParams(&params);
  LoadPhotos(1, {11, 12, 13});
  ASSERT_EQ(3, photos->list()->GetItemCount());
  TitleLabel* photo_count = photos->title_view()->count_label();
  EXPECT_TRUE(photo_count->text().isEmpty());

  Raise(&Brindle::DataEventObserver::OnSyncStarted);
  Raise(&Brindle::DataEventObserver::OnSyncCompleted);
  EXPECT_EQ(UiText(IDS_ALBUM_TITLE_COUNT).arg(3), count->text());
  EXPECT_EQ(UiText(IDS_PHOTOS_COUNT).arg(3), photo_count->text());
  photos.reset();
}

// The task page: a line while a queue waits to try again; 全部开始 stays
// offered while an upload failed, also with the queues running, and tries
// every failed upload again.
TEST_F(WaitingPagesTest, TaskPageWaitsAloudAndStartAllRetriesTheFailed) {
  Raise(&Brindle::DataEventObserver::OnUploadsWaiting, true);
  tasks_ = std::make_unique<TaskPage>(page_context());
  tasks_->resize(800, 600);
  tasks_->show();
  RunPending();
  // Made while the queue waited: the line is there from the start.
  ASSERT_NE(nullptr, tasks_->waiting_line());
  EXPECT_EQ(UiText(IDS_TASK_WAITING_FOR_NETWORK), tasks_->waiting_line()->text());
  EXPECT_LE(tasks_->waiting_line()->geometry().bottom(), tasks_->scroll_view()->geometry().top());
  Raise(&Brindle::DataEventObserver::OnExportsWaiting, true);
  Raise(&Brindle::DataEventObserver::OnUploadsWaiting, false);
  EXPECT_NE(nullptr, tasks_->waiting_line());
  Raise(&Brindle::DataEventObserver::OnExportsWaiting, false);
  EXPECT_EQ(nullptr, tasks_->waiting_line());

  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(
      task_test::Tasks(
          {{1, 11, Protobuf::Task::ST_Error, 5}, {2, 12, Protobuf::Task::ST_Error, 5}, {3, 13}}),
      true));
  ASSERT_TRUE(fake()->get_photos.AnswerLast(gui_test::PhotoList({11, 12, 13})));
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(task_test::Tasks({}), true));
  RunPending();
  EXPECT_TRUE(tasks_->stop_button()->isEnabled());
  EXPECT_TRUE(tasks_->start_button()->isEnabled());

  const size_t logged = fake()->log().size();
  QTest::mouseClick(tasks_->start_button(), Qt::LeftButton);
  std::vector<std::string> calls(fake()->log().begin() + logged, fake()->log().end());
  int retries = 0;
  for (const std::string& call : calls) retries += call.rfind("RetryUploadPhoto", 0) == 0;
  EXPECT_EQ(2, retries);
  EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "ContinueUploads()"));
  // Nothing failed is left: the button follows the running queue again.
  EXPECT_FALSE(tasks_->start_button()->isEnabled());
  // An upload that fails again offers it again.
  fake()->Raise(&Brindle::OperationResultObserver::OnPhotoUploadError, Id(13), FilePath(),
                int32(5));
  EXPECT_TRUE(tasks_->start_button()->isEnabled());
}

TEST(TaskWaitingLineRules, TheLineIsTrueForTheTasksBesideIt) {
  struct Case {
    bool queue_waits, listed, unfailed, failed;
    TaskWaitingLine line;
  } cases[] = {
      {false, true, true, false, TaskWaitingLine::kNone},
      {false, true, true, true, TaskWaitingLine::kNone},
      {true, false, false, false, TaskWaitingLine::kAll},
      {true, true, true, false, TaskWaitingLine::kAll},
      {true, true, true, true, TaskWaitingLine::kWaitingOnes},
      {true, true, false, true, TaskWaitingLine::kNone},
      {true, true, false, false, TaskWaitingLine::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.queue_waits << c.listed << c.unfailed << c.failed);
    EXPECT_EQ(c.line, GetTaskWaitingLine(c.queue_waits, c.listed, c.unfailed, c.failed));
  }
}

// Beside tiles that failed for good the line says only the waiting tasks
// are tried again by themselves, and with nothing left waiting it goes.
TEST_F(WaitingPagesTest, TaskPageLineBesideFailedTiles) {
  tasks_ = std::make_unique<TaskPage>(page_context());
  tasks_->resize(800, 600);
  tasks_->show();
  RunPending();
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(
      task_test::Tasks({{1, 11, Protobuf::Task::ST_Error, 5}, {2, 12}}), true));
  ASSERT_TRUE(fake()->get_photos.AnswerLast(gui_test::PhotoList({11, 12})));
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(task_test::Tasks({}), true));
  RunPending();
  auto line = [this]() {
    return tasks_->waiting_line() ? tasks_->waiting_line()->text() : QStringLiteral("none");
  };
  EXPECT_EQ(QStringLiteral("none"), line());
  Raise(&Brindle::DataEventObserver::OnUploadsWaiting, true);
  EXPECT_EQ(UiText(IDS_TASK_WAITING_ONES_FOR_NETWORK), line());
  // The waiting one fails for good too: nothing will be tried by itself.
  fake()->Raise(&Brindle::OperationResultObserver::OnPhotoUploadError, Id(12), FilePath(),
                int32(6));
  EXPECT_EQ(QStringLiteral("none"), line());
  // Both tried again: they wait, and will be tried by themselves.
  tasks_->model()->RetryUpload(Id(1));
  EXPECT_EQ(UiText(IDS_TASK_WAITING_ONES_FOR_NETWORK), line());
  tasks_->model()->RetryUpload(Id(2));
  EXPECT_EQ(UiText(IDS_TASK_WAITING_FOR_NETWORK), line());
  Raise(&Brindle::DataEventObserver::OnUploadsWaiting, false);
  EXPECT_EQ(QStringLiteral("none"), line());
}

// The second start's message names the folder it found in use for what it
// is: the product folder holds the local cache settings; a data folder is
// the cache folder they name.
TEST(SecondStartMessage, NamesTheFolderForWhatItHolds) {
  const FilePath folder("/home/u/.local/share/Driftframe");
  const QString settings = ProfileInUseText(folder, true);
  EXPECT_TRUE(settings.contains(QStringLiteral("本地缓存设置文件夹")));
  EXPECT_FALSE(settings.contains(QStringLiteral("本地缓存目录")));
  EXPECT_TRUE(settings.contains(QStringLiteral("/home/u/.local/share/Driftframe")));
  const QString data = ProfileInUseText(FilePath("/data/photos"), false);
  EXPECT_TRUE(data.contains(QStringLiteral("同一个缓存文件夹")));
  EXPECT_TRUE(data.contains(QStringLiteral("/data/photos")));
  EXPECT_NE(settings, ProfileInUseText(folder, false));
  // The product folder is the one under the local application-data folder.
  FilePath app_data;
  if (GetLocalAppDataFolder(&app_data)) {
    EXPECT_EQ(app_data.Append(kProductFolderName), ProfileLock::ProductFolder());
  }
}

class SigningInTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    config_ = std::make_unique<gui_test::ScopedProgramConfig>(root(), nullptr);
    root()->modules()->InitModules();
    view_ = std::make_unique<NewLoginView>(page_context(), [] {});
    view_->set_signing_in_timer(clock_.CreateTimer());
    view_->show();
  }
  void TearDown() override {
    view_.reset();
    root()->modules()->ShutdownModules();
    config_.reset();
    FakeDataLayerTest::TearDown();
  }
  LoginForm* form() { return view_->current_form(); }
  QString Tip() { return form()->tip_host()->tip_view()->text(); }
  bool TipShown() {
    return form()->tip_host()->isVisible() && form()->tip_host()->tip_view()->isVisible();
  }

  FakeClock clock_;
  std::unique_ptr<gui_test::ScopedProgramConfig> config_;
  std::unique_ptr<NewLoginView> view_;
};

// A log-in the service is slow to answer says that it is signing in, for as
// long as it waits (past the tip's usual time); the answer takes it away.
TEST_F(SigningInTest, ASlowLogInSaysItIsSigningIn) {
  form()->SetFields("user", "123456");
  QTest::mouseClick(form()->login_button(), Qt::LeftButton);
  ASSERT_EQ(1u, fake()->login.size());
  // A quick answer would not have shown it.
  clock_.Advance(NewLoginView::kSigningInTipDelayMs - 1);
  EXPECT_TRUE(Tip().isEmpty());
  clock_.Advance(1);
  EXPECT_EQ(UiText(IDS_LOGIN_SIGNING_IN), Tip());
  EXPECT_TRUE(TipShown());
  // It stays while the service keeps the log-in waiting.
  clock_.Advance(LoginForm::kTipTime * 4);
  EXPECT_TRUE(TipShown());
  EXPECT_FALSE(form()->login_button()->isEnabled());

  ASSERT_TRUE(fake()->login.AnswerLast(Brindle::AccountManager::LOGIN_STATUS_NETWORK_ERROR,
                                       scoped_refptr<Protobuf::Account>()));
  EXPECT_NE(UiText(IDS_LOGIN_SIGNING_IN), Tip());
  EXPECT_FALSE(Tip().isEmpty());
  EXPECT_TRUE(form()->login_button()->isEnabled());
}

// The rows of photos whose album the service refuses to make say so with the
// service's error text, still waiting (nothing to retry); they wait plainly
// again once told so, and a running one says nothing.
TEST_F(WaitingPagesTest, TaskRowsSayWhenTheServiceRefusesTheirAlbum) {
  tasks_ = std::make_unique<TaskPage>(page_context());
  tasks_->resize(800, 600);
  tasks_->show();
  RunPending();
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(task_test::Tasks({{1, 11}, {2, 12}}), true));
  ASSERT_TRUE(fake()->get_photos.AnswerLast(gui_test::PhotoList({11, 12})));
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(task_test::Tasks({}), true));
  RunPending();
  tasks_->list()->FlushLayout();
  RunPending();
  TaskViewItem* first = tasks_->model()->GetUploadTile(Id(1));
  TaskViewItem* second = tasks_->model()->GetUploadTile(Id(2));
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(UiText(IDS_TASK_WAITING), first->status_view().text());

  struct Step {
    int64 photo;
    int32 status;
    QString first, second;
  } steps[] = {
      {11, Brindle::UPLOAD_ALBUM_REFUSED, UiText(IDS_TASK_ERROR_SERVER), UiText(IDS_TASK_WAITING)},
      {12, Brindle::UPLOAD_ALBUM_REFUSED, UiText(IDS_TASK_ERROR_SERVER),
       UiText(IDS_TASK_ERROR_SERVER)},
      {12, Brindle::UPLOAD_QUEUED, UiText(IDS_TASK_ERROR_SERVER), UiText(IDS_TASK_WAITING)},
      {11, Brindle::UPLOADING, QString(), UiText(IDS_TASK_WAITING)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.photo << " " << step.status);
    Raise(&Brindle::DataEventObserver::OnUploadStatus, Id(step.photo), step.status);
    RunPending();
    EXPECT_EQ(step.first, first->status_view().text());
    EXPECT_EQ(step.second, second->status_view().text());
    EXPECT_FALSE(first->HasActionButtons());
    EXPECT_FALSE(second->HasActionButtons());
  }
}

}  // namespace

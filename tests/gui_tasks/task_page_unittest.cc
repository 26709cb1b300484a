#include "brindle/gui/tasks/task_page.h"

#include <memory>

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QLabel>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/gui/themes/page_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/shell/program_root.h"
#include "core/transfer/photo_export_job.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_list/list_test_util.h"
#include "tests/gui_tasks/task_test_support.h"

namespace {

using task_test::Describe;
using task_test::Id;
using task_test::Tasks;

class TaskPageTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    page_ = std::make_unique<TaskPage>(page_context());
    page_->resize(800, 600);
    page_->show();
    RunPending();
  }
  void TearDown() override {
    page_.reset();
    FakeDataLayerTest::TearDown();
  }
  void AnswerNames(std::initializer_list<int64> photos) {
    ASSERT_TRUE(fake()->get_photos.AnswerLast(gui_test::PhotoList(photos)));
  }
  // Uploads 1 (waiting), 2 and 3 (failed for want of space); download 20.
  void LoadMixedTasks() {
    ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(
        Tasks({{1, 11}, {2, 12}, {3, 13, Protobuf::Task::ST_Error, 8}}), true));
    AnswerNames({11, 12, 13});
    ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(Tasks({{20, 21}}), true));
    AnswerNames({21});
  }
  void SaveRender(const char* name) {
    QDir().mkpath(QStringLiteral(BRINDLE_TASKS_ARTEFACT_DIR));
    page_->grab().save(QStringLiteral(BRINDLE_TASKS_ARTEFACT_DIR "/") + name);
  }

  std::unique_ptr<TaskPage> page_;
};

TEST_F(TaskPageTest, ShowsTheQueuesAndRendersThem) {
  EXPECT_FALSE(page_->ShouldKeepAlive());
  // The run buttons share one line at the top right, the list below them.
  const QRect start = page_->start_button()->geometry();
  const QRect stop = page_->stop_button()->geometry();
  EXPECT_EQ(start.top(), stop.top());
  EXPECT_LT(start.right(), stop.left());
  const QRect box = page_->start_button()->parentWidget()->geometry();
  EXPECT_EQ(page_->width(), box.right() + 1);
  EXPECT_GE(box.height(), stop.bottom() + 1);
  ASSERT_EQ(1u, fake()->get_all_upload_tasks.size());
  ASSERT_EQ(1u, fake()->get_all_export_tasks.size());
  LoadMixedTasks();
  fake()->Raise(&Brindle::DataEventObserver::OnUploadProgress, Id(11), uint64(37), uint64(100));
  RunPending();
  page_->list()->FlushLayout();
  RunPending();

  EXPECT_EQ("up 1:1:37 2:0:0 3:2:0! down 20:0:0", Describe(*page_->list()));
  // Running, but an upload failed: 全部开始 would try it again.
  EXPECT_TRUE(page_->start_button()->isEnabled());
  EXPECT_TRUE(page_->stop_button()->isEnabled());
  EXPECT_EQ(nullptr, page_->empty_tip());
  // The list starts under the run buttons.
  EXPECT_GT(page_->scroll_view()->geometry().top(), 0);
  TaskViewItem* failed = page_->model()->GetUploadTile(Id(3));
  ASSERT_TRUE(failed->isVisible());
  EXPECT_EQ(UiText(IDS_TASK_ERROR_NO_FREE_SPACE), failed->status_view().text());
  SaveRender("task_page.png");
}

// A download that failed: its tile says why, and while the queues run
// 全部开始 stays offered (it tries the download again) until the download
// waits again. A photo picked by itself: its tile says it.
TEST_F(TaskPageTest, AFailedDownloadSaysWhyAndKeepsStartAllOffered) {
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(Tasks({}), true));
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(
      Tasks({{20, 21, Protobuf::Task::ST_Wait, 0, 0}}), true));
  AnswerNames({21});
  EXPECT_FALSE(page_->start_button()->isEnabled());
  struct Case {
    Brindle::ExportErrorCode code;
    UiTextId text;
  } cases[] = {
      {Brindle::EXPORT_ERROR_DOWNLOAD, IDS_TASK_EXPORT_ERROR_DOWNLOAD},
      {Brindle::EXPORT_ERROR_SAVE, IDS_TASK_EXPORT_ERROR_SAVE},
      {Brindle::EXPORT_ERROR_DISK_FULL, IDS_TASK_EXPORT_ERROR_DISK_FULL},
      {Brindle::EXPORT_ERROR_READ_ONLY, IDS_TASK_EXPORT_ERROR_READ_ONLY},
      {Brindle::EXPORT_ERROR_FOLDER_GONE, IDS_TASK_EXPORT_ERROR_FOLDER_GONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    fake()->Raise(&Brindle::DataEventObserver::OnExportStatus, Id(20), Id(21),
                  int32(Brindle::EXPORT_FAILED));
    fake()->Raise(&Brindle::OperationResultObserver::OnExportError, Id(20), Id(21), int32(c.code));
    RunPending();
    TaskViewItem* failed = page_->model()->GetExportTile(Id(20));
    ASSERT_TRUE(failed);
    EXPECT_EQ(UiText(c.text), failed->status_view().text());
    EXPECT_FALSE(failed->status_view().text().isEmpty());
    EXPECT_TRUE(page_->start_button()->isEnabled());
    EXPECT_TRUE(page_->stop_button()->isEnabled());

    // Tried again: it waits, and there is nothing failed left to start.
    fake()->Raise(&Brindle::DataEventObserver::OnExportStatus, Id(20), Id(21),
                  int32(Brindle::EXPORT_WAITING));
    RunPending();
    EXPECT_FALSE(page_->start_button()->isEnabled());
    EXPECT_EQ(UiText(IDS_TASK_WAITING), failed->status_view().text());
  }
}

// The placeholder disables both run buttons; an import that hides it gives
// them back as the queues run.
TEST_F(TaskPageTest, PlaceholderThenImportEnablesTheRunButtons) {
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(Tasks({}), true));
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(Tasks({}), true));
  ASSERT_NE(nullptr, page_->empty_tip());
  EXPECT_FALSE(page_->start_button()->isEnabled());
  EXPECT_FALSE(page_->stop_button()->isEnabled());
  SaveRender("task_page_empty.png");

  fake()->Raise(&Brindle::DataEventObserver::OnPhotoImported, Id(900), gui_test::Photo(31));
  RunPending();
  EXPECT_EQ(nullptr, page_->empty_tip());
  EXPECT_FALSE(page_->start_button()->isEnabled());
  EXPECT_TRUE(page_->stop_button()->isEnabled());
  EXPECT_EQ("up 31:0:0", Describe(*page_->list()));
}

TEST_F(TaskPageTest, CancelButtonCancelsTheHoveredTile) {
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(Tasks({{1, 11}, {2, 12}}), true));
  AnswerNames({11, 12});
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(Tasks({}), true));
  TaskViewItem* tile = page_->model()->GetUploadTile(Id(2));
  tile->SetHot(true);
  ASSERT_EQ(tile, page_->GetCancelStrip()->parentWidget());
  page_->cancel_button()->click();
  RunPending();
  ASSERT_EQ(1u, fake()->cancel_photo.size());
  EXPECT_EQ(Id(12), fake()->cancel_photo.arg<1>(0));
  EXPECT_EQ("up 1:0:0", Describe(*page_->list()));
  EXPECT_EQ(nullptr, page_->GetCancelStrip()->parentWidget());
}

// The list paints the tiles: only the hot one is a widget, over its place,
// and its cancel button takes the click. A failed upload keeps its widget,
// so that 重试 and 清除 stay buttons the keyboard reaches.
TEST_F(TaskPageTest, TheListPaintsTheTilesAndTheHotOneTakesTheClick) {
  LoadMixedTasks();
  fake()->Raise(&Brindle::DataEventObserver::OnUploadProgress, Id(12), uint64(37), uint64(100));
  RunPending();
  ListCtrl* list = page_->list();
  list->FlushLayout();
  RunPending();
  TaskListData* model = page_->model();
  TaskViewItem* waiting = model->GetUploadTile(Id(1));
  TaskViewItem* running = model->GetUploadTile(Id(2));
  TaskViewItem* failed = model->GetUploadTile(Id(3));
  TaskViewItem* download = model->GetExportTile(Id(20));
  for (TaskViewItem* tile : {waiting, running, failed, download}) {
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->painted_by_list());
  }
  for (TaskViewItem* tile : {waiting, running, download}) EXPECT_TRUE(tile->isHidden());

  // The running tile's progress, painted by the list at the tile's place.
  const QRect bounds = running->geometry();
  QImage shot(bounds.size(), QImage::Format_ARGB32);
  shot.fill(Qt::transparent);
  list->render(&shot, QPoint(), QRegion(bounds), QWidget::DrawChildren);
  const QRect status = TaskViewItem::StatusBounds(bounds.size());
  const int bar_y = status.bottom() - kTaskTileStyle.progress_height / 2;
  const int done = TaskStatusView::ProgressBarWidth(37, status.width());
  EXPECT_EQ(kTaskProgressColor, shot.pixel(status.left() + done / 2, bar_y));
  EXPECT_EQ(kTaskProgressTrackColor, shot.pixel(status.left() + done + 10, bar_y));

  // The failed upload's buttons are widgets, reachable by the keyboard.
  ASSERT_TRUE(failed->HasActionButtons());
  EXPECT_FALSE(failed->isHidden());
  EXPECT_TRUE(failed->retry_button()->isVisibleTo(list));
  EXPECT_EQ(Qt::StrongFocus, failed->retry_button()->focusPolicy());

  // The pointer over a tile shows it with the cancel strip; over the next,
  // the first is painted again.
  SendMouse(list, QEvent::MouseMove, running->geometry().center(), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(running, list->live_item());
  EXPECT_FALSE(running->isHidden());
  EXPECT_TRUE(running->HoldsCancelStrip());
  SendMouse(list, QEvent::MouseMove, waiting->geometry().center(), Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(running->isHidden());
  EXPECT_FALSE(running->HoldsCancelStrip());
  ASSERT_TRUE(waiting->HoldsCancelStrip());
  // A click where the cancel button shows lands on it and cancels the
  // hot tile's task.
  BitmapButton* cancel = page_->cancel_button();
  ASSERT_EQ(cancel, list->childAt(cancel->mapTo(list, cancel->rect().center())));
  Press(cancel, cancel->rect().center());
  Release(cancel, cancel->rect().center());
  RunPending();
  ASSERT_EQ(1u, fake()->cancel_photo.size());
  EXPECT_EQ(Id(11), fake()->cancel_photo.arg<1>(0));
  EXPECT_EQ("up 2:1:37 3:2:0! down 20:0:0", Describe(*list));

  // 重试 tries the failed upload again; waiting, its tile goes back to the
  // list's paint.
  BitmapButton* retry = failed->retry_button();
  Press(retry, retry->rect().center());
  Release(retry, retry->rect().center());
  RunPending();
  ASSERT_EQ(1u, fake()->retry_upload_photo.size());
  EXPECT_EQ(Id(13), fake()->retry_upload_photo.arg<1>(0));
  EXPECT_EQ("up 2:1:37 3:0:0 down 20:0:0", Describe(*list));
  EXPECT_TRUE(failed->isHidden());
}

TEST_F(TaskPageTest, StopAllPausesAndListsAgain) {
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(Tasks({{1, 11}}), true));
  AnswerNames({11});
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(Tasks({}), true));
  page_->stop_button()->click();
  EXPECT_EQ(1u, fake()->pause_uploads.size());
  EXPECT_EQ(2u, fake()->get_all_upload_tasks.size());
  EXPECT_TRUE(page_->start_button()->isEnabled());
  EXPECT_FALSE(page_->stop_button()->isEnabled());
  page_->start_button()->click();
  EXPECT_EQ(1u, fake()->continue_uploads.size());
  EXPECT_FALSE(page_->start_button()->isEnabled());
}

TEST_F(TaskPageTest, APageClosedEarlyIsNotCalled) {
  page_.reset();
  EXPECT_TRUE(fake()->get_all_upload_tasks.AnswerLast(Tasks({{1, 11}}), true));
  EXPECT_TRUE(fake()->get_all_export_tasks.AnswerLast(Tasks({}), true));
  EXPECT_EQ(0u, fake()->get_photos.size());
}

}  // namespace

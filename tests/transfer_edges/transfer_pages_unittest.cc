// What the pages show of the queues at their edges, on the fake data
// layer: the task page runs only when both queues run, a download that
// failed says why (and is cleared with the cancel button), and the notice
// of an import's refused files gives each file its reason.

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QLabel>
#include <QPointer>

#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/controls/line_list_view.h"
#include "brindle/gui/dialogs/unsupported_files_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/tasks/task_list_data.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/transfer/photo_export_job.h"
#include "core/transfer/upload_data.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_tasks/task_test_support.h"
#include "tests/gui_theme/fake_clock_timer.h"

namespace {

using task_test::Describe;
using task_test::FakeHost;
using task_test::Id;
using task_test::Tasks;

class TaskPageEdgesTest : public task_test::TaskListDataFixture {
 protected:
  template <class Event, class... Values>
  void Raise(Event event, Values&&... values) {
    fake()->Raise(event, std::forward<Values>(values)...);
    RunPending();
  }
};

// The page's run buttons follow both queues: one left paused (an export
// queue that stayed paused after 全部开始 used to look running while every
// download waited) offers 全部开始, which continues both.
TEST_F(TaskPageEdgesTest, ThePageRunsOnlyWhenBothQueuesRun) {
  const struct {
    bool uploads, exports, shown;
  } cases[] = {
      {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.uploads << c.exports);
    Load(Tasks({{1, 11}}), c.uploads, Tasks({{20, 21}}), c.exports, {11}, {21});
    EXPECT_EQ(c.shown ? 1 : 0, host_.running_);
    EXPECT_EQ(c.shown, model_->running());
  }
  const size_t uploads = fake()->continue_uploads.size();
  const size_t exports = fake()->continue_exports.size();
  model_->StartAll();
  EXPECT_EQ(uploads + 1, fake()->continue_uploads.size());
  EXPECT_EQ(exports + 1, fake()->continue_exports.size());
  EXPECT_EQ(1, host_.running_);
}

// A download of a photo picked by itself that could not be written (or
// fetched) says why, on its tile and after the list is loaded again, and
// the cancel button clears it.
TEST_F(TaskPageEdgesTest, AFailedDownloadSaysWhyUntilItIsCleared) {
  Load(Tasks({}), true,
       Tasks({{20, 21, Protobuf::Task::ST_Wait, 0, 0}, {22, 23, Protobuf::Task::ST_Wait, 0, 0}}),
       true, {}, {21, 23});
  Raise(&Brindle::DataEventObserver::OnExportStatus, Id(20), Id(21),
        int32(Brindle::EXPORT_DOWNLOADING));
  Raise(&Brindle::DataEventObserver::OnExportStatus, Id(20), Id(21), int32(Brindle::EXPORT_FAILED));
  Raise(&Brindle::OperationResultObserver::OnExportError, Id(20), Id(21),
        int32(Brindle::EXPORT_ERROR_SAVE));
  RunPending();
  EXPECT_EQ("down 20:2:0 22:0:0", Describe(*list_));
  TaskViewItem* failed = model_->GetExportTile(Id(20));
  ASSERT_TRUE(failed);
  EXPECT_EQ(UiText(IDS_TASK_EXPORT_ERROR_SAVE), failed->status_text());
  EXPECT_EQ(UiText(IDS_TASK_WAITING), model_->GetExportTile(Id(22))->status_text());

  // Listed again (the queue keeps failed tasks with their code).
  Load(Tasks({}), true,
       Tasks({{20, 21, Protobuf::Task::ST_Error, Brindle::EXPORT_ERROR_DOWNLOAD, 0},
              {22, 23, Protobuf::Task::ST_Wait, 0, 0}}),
       true, {}, {21, 23});
  EXPECT_EQ("down 20:2:0 22:0:0", Describe(*list_));
  failed = model_->GetExportTile(Id(20));
  ASSERT_TRUE(failed);
  EXPECT_EQ(UiText(IDS_TASK_EXPORT_ERROR_DOWNLOAD), failed->status_text());

  // Hovered, it offers the cancel button; cancelling clears it for good.
  failed->SetHot(true);
  EXPECT_TRUE(failed->HoldsCancelStrip());
  model_->CancelTask(failed);
  ASSERT_EQ(1u, fake()->cancel_export_photo.size());
  EXPECT_EQ(Id(20), fake()->cancel_export_photo.arg<0>(0));
  EXPECT_EQ("down 22:0:0", Describe(*list_));
}

class RefusedFilesNoticeTest : public gui_test::FakeDataLayerTest {};

TEST_F(RefusedFilesNoticeTest, EachRefusedFileSaysWhy) {
  const struct {
    int32 reason;
    UiTextId text;
  } cases[] = {
      {error_code::FILE_TOO_LARGE, IDS_TASK_ERROR_FILE_TOO_LARGE},
      {error_code::CANNOT_OPEN_FILE, IDS_TASK_ERROR_CANNOT_OPEN_FILE},
      {error_code::UNSUPPORTED_TYPE, IDS_TASK_ERROR_UNSUPPORTED_TYPE},
      {error_code::FILE_NOT_FOUND, IDS_IMPORT_REFUSED_NOT_FOUND},
      {error_code::FILE_EMPTY, IDS_IMPORT_REFUSED_EMPTY},
      {error_code::NOT_REGULAR_FILE, IDS_IMPORT_REFUSED_NOT_REGULAR},
      {error_code::FILE_DAMAGED, IDS_IMPORT_REFUSED_DAMAGED},
      {0, IDS_IMPORT_REFUSED_OTHER},
      {99, IDS_IMPORT_REFUSED_OTHER},
  };
  scoped_refptr<RefusedFileList> refused(new RefusedFileList);
  for (size_t i = 0; i < arraysize(cases); ++i)
    refused->data.push_back(
        RefusedFile{FilePath("/照片/" + std::to_string(i) + ".jpg"), cases[i].reason});
  BrindleThemeProvider theme;
  std::unique_ptr<UnsupportedFilesView> notice(new UnsupportedFilesView(theme));
  notice->SetReport(10, 2, refused);
  EXPECT_EQ(QString::number(arraysize(cases)), notice->count_label()->text());
  ASSERT_EQ(static_cast<int>(arraysize(cases)), notice->file_list()->line_count());
  for (size_t i = 0; i < arraysize(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(UiText(cases[i].text), UnsupportedFilesView::ReasonText(cases[i].reason));
    EXPECT_EQ(UiText(IDS_UNSUPPORTED_FILES_LINE)
                  .arg(UiText(cases[i].text),
                       QString::fromUtf8(("/照片/" + std::to_string(i) + ".jpg").c_str())),
              notice->file_list()->line(static_cast<int>(i)));
  }
}

}  // namespace

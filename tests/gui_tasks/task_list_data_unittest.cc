#include "brindle/gui/tasks/task_list_data.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QLabel>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "core/transfer/photo_export_job.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_tasks/task_test_support.h"
#include "tests/gui_theme/fake_clock_timer.h"

namespace {

using task_test::Describe;
using task_test::FakeHost;
using task_test::Id;
using task_test::Tasks;

class TaskListDataTest : public task_test::TaskListDataFixture {
 protected:
  // Answers the upload list (and its names), then the export list.
  void Load(const scoped_refptr<Protobuf::TaskList>& uploads,
            const scoped_refptr<Protobuf::TaskList>& exports, bool running,
            const std::vector<int64>& upload_photos, const std::vector<int64>& export_photos) {
    TaskListDataFixture::Load(uploads, running, exports, running, upload_photos, export_photos);
  }
  template <class... Params, class... Values>
  void Raise(void (Brindle::DataEventObserver::*event)(Params...), Values&&... values) {
    fake()->Raise(event, std::forward<Values>(values)...);
    RunPending();
  }
  void UploadError(int64 photo, int code) {
    fake()->Raise(&Brindle::OperationResultObserver::OnPhotoUploadError, Id(photo),
                  FilePath("/p.jpg"), code);
    RunPending();
  }
  void ShowList() {
    list_->show();
    list_->FlushLayout();
    RunPending();
  }
  QString NameOf(TaskViewItem* tile) { return tile ? tile->name() : QString("none"); }
};

TEST_F(TaskListDataTest, BuildsBothSectionsOnceEverythingIsIn) {
  model_->RequestTasks();
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(
      Tasks({{1, 11}, {2, 12, Protobuf::Task::ST_Runing}, {3, 13, Protobuf::Task::ST_Error, 8}}),
      true));
  // The names are asked for all records in order, as metadata.
  ASSERT_EQ(1u, fake()->get_photos.size());
  EXPECT_EQ(3, fake()->get_photos.arg<0>(0)->id_size());
  EXPECT_EQ(Id(13).ToBytes(), fake()->get_photos.arg<0>(0)->id(2));
  EXPECT_EQ(int(DataLayer::kMetadataPriority), fake()->get_photos.arg<1>(0));
  AnswerNames({11, 12});  // 13 unknown: its name stays empty
  EXPECT_EQ("", Describe(*list_));
  ASSERT_TRUE(
      fake()->get_all_export_tasks.AnswerLast(Tasks({{20, 11, Protobuf::Task::ST_Runing}}), true));
  AnswerNames({11});

  EXPECT_EQ("up 1:0:0 2:1:0 3:2:0! down 20:0:0", Describe(*list_));
  EXPECT_EQ(1, host_.running_);
  EXPECT_EQ(0, host_.empty_tip_);
  EXPECT_EQ(QString("p11.jpg"), NameOf(model_->GetUploadTile(Id(1))));
  EXPECT_EQ(QString(""), NameOf(model_->GetUploadTile(Id(3))));
  EXPECT_EQ(QString("p11.jpg"), NameOf(model_->GetExportTile(Id(20))));
  EXPECT_EQ(8, model_->FindUpload(Id(3))->error_code);
}

TEST_F(TaskListDataTest, EmptyQueuesShowThePlaceholder) {
  Load(Tasks({}), Tasks({}), false, {}, {});
  EXPECT_EQ(0u, fake()->get_photos.size());
  EXPECT_EQ(1, host_.empty_tip_);
  EXPECT_EQ("", Describe(*list_));
}

TEST_F(TaskListDataTest, ErrorTextsByCode) {
  const struct {
    int code;
    UiTextId text;
  } kCases[] = {{1, IDS_TASK_ERROR_FILE_TOO_LARGE}, {5, IDS_TASK_ERROR_NETWORK},
                {8, IDS_TASK_ERROR_NO_FREE_SPACE},  {9, IDS_TASK_ERROR_PHOTO_GONE},
                {11, IDS_IMPORT_REFUSED_EMPTY},     {13, IDS_IMPORT_REFUSED_DAMAGED}};
  for (const auto& c : kCases) EXPECT_EQ(UiText(c.text), TaskListData::GetErrorText(c.code));
  for (int code : {0, -1, 14}) EXPECT_TRUE(TaskListData::GetErrorText(code).isEmpty());
  EXPECT_EQ(QString::fromUtf8("您的可用空间不足"), TaskListData::GetErrorText(8));
  EXPECT_EQ(QString::fromUtf8("文件已损坏"), TaskListData::GetErrorText(13));
}

TEST_F(TaskListDataTest, ProgressPercent) {
  const struct {
    uint64 done, total;
    int percent;
  } kCases[] = {{0, 100, 0},
                {37, 100, 37},
                {999, 1000, 99},
                {5, 0, 100},
                {0, 0, 100},
                {150, 100, 100},
                {UINT64_MAX / 2, UINT64_MAX, 49}};
  for (const auto& c : kCases)
    EXPECT_EQ(c.percent, TaskListData::ProgressPercent(c.done, c.total))
        << c.done << "/" << c.total;
}

TEST_F(TaskListDataTest, FinishedTasksLeaveTogetherTenSecondsAfterTheFirst) {
  Load(Tasks({{1, 11}, {2, 12}, {3, 13}, {4, 14}}), Tasks({}), true, {11, 12, 13, 14}, {});
  Raise(&Brindle::DataEventObserver::OnUploadStatus, Id(11), 0);  // 0 s
  EXPECT_EQ("up 1:1:100 2:0:0 3:0:0 4:0:0", Describe(*list_));
  clock_.Advance(7000);
  Raise(&Brindle::DataEventObserver::OnUploadStatus, Id(12), 0);  // 7 s
  clock_.Advance(2999);
  EXPECT_EQ(2u, model_->pending_removals());
  EXPECT_EQ("up 1:1:100 2:1:100 3:0:0 4:0:0", Describe(*list_));
  clock_.Advance(1);  // 10 s
  EXPECT_EQ("up 3:0:0 4:0:0", Describe(*list_));
  clock_.Advance(2000);
  Raise(&Brindle::DataEventObserver::OnUploadStatus, Id(13), 0);  // 12 s
  clock_.Advance(9999);
  EXPECT_EQ("up 3:1:100 4:0:0", Describe(*list_));
  clock_.Advance(1);  // 22 s
  EXPECT_EQ("up 4:0:0", Describe(*list_));
  EXPECT_EQ(0, host_.empty_tip_ == 1);
}

TEST_F(TaskListDataTest, EventsForOnePhotoReachItsFirstUpload) {
  Load(Tasks({{1, 11}, {2, 11}, {3, 12}}), Tasks({}), true, {11, 12}, {});
  EXPECT_EQ(QString("p11.jpg"), NameOf(model_->GetUploadTile(Id(1))));
  EXPECT_EQ(QString(""), NameOf(model_->GetUploadTile(Id(2))));

  Raise(&Brindle::DataEventObserver::OnUploadProgress, Id(11), uint64(40), uint64(100));
  UploadError(11, 5);
  EXPECT_EQ("up 1:2:40! 2:0:0 3:0:0", Describe(*list_));
  // Removal by task id reaches the second one.
  model_->ClearUpload(Id(2));
  EXPECT_EQ("up 1:2:40! 3:0:0", Describe(*list_));
  ASSERT_EQ(1u, fake()->cancel_photo.size());
  EXPECT_EQ(Id(900), fake()->cancel_photo.arg<0>(0));
  EXPECT_EQ(Id(11), fake()->cancel_photo.arg<1>(0));
}

TEST_F(TaskListDataTest, OnePhotoInTwoExportTasks) {
  Load(Tasks({}), Tasks({{20, 11}, {21, 11}}), false, {}, {11});
  EXPECT_EQ(QString("p11.jpg"), NameOf(model_->GetExportTile(Id(20))));
  EXPECT_EQ(QString("p11.jpg"), NameOf(model_->GetExportTile(Id(21))));
  Raise(&Brindle::DataEventObserver::OnDownloadProgress, Id(11), uint64(0), uint64(0));
  EXPECT_EQ("down 20:1:100 21:0:0", Describe(*list_));
}

TEST_F(TaskListDataTest, EmptySectionsLoseTheirHeaders) {
  Load(Tasks({{1, 11}}), Tasks({{20, 21}, {22, 23}}), true, {11}, {21, 23});
  model_->ClearUpload(Id(1));
  EXPECT_EQ("down 20:0:0 22:0:0", Describe(*list_));
  Raise(&Brindle::DataEventObserver::OnPhotoImported, Id(900), gui_test::Photo(31));
  EXPECT_EQ("up 31:0:0 down 20:0:0 22:0:0", Describe(*list_));
  model_->CancelTask(model_->GetExportTile(Id(20)));
  model_->CancelTask(model_->GetExportTile(Id(22)));
  EXPECT_EQ("up 31:0:0", Describe(*list_));
  EXPECT_EQ(2u, fake()->cancel_export_photo.size());
  EXPECT_EQ(0, host_.empty_tip_);
  model_->CancelTask(model_->GetUploadTile(Id(31)));
  EXPECT_EQ("", Describe(*list_));
  EXPECT_EQ(1, host_.empty_tip_);
  // The import event's upload has no album: it is cancelled with the unset id.
  EXPECT_TRUE(fake()->cancel_photo.arg<0>(1).IsUnset());
}

TEST_F(TaskListDataTest, EventsThatFindNoRecordChangeNothing) {
  Load(Tasks({{1, 11}}), Tasks({{20, 21}}), true, {11}, {21});
  Raise(&Brindle::DataEventObserver::OnUploadStatus, Id(99), 0);
  Raise(&Brindle::DataEventObserver::OnUploadProgress, Id(99), uint64(1), uint64(2));
  Raise(&Brindle::DataEventObserver::OnExportStatus, Id(98), Id(99), 3);
  UploadError(99, 5);
  model_->RetryUpload(Id(99));
  model_->ClearUpload(Id(20));  // a download's id is no upload
  EXPECT_EQ("up 1:0:0 down 20:0:0", Describe(*list_));
  EXPECT_EQ(0u, model_->pending_removals());
  EXPECT_TRUE(fake()->cancel_photo.empty());
}

TEST_F(TaskListDataTest, UnknownErrorCodeShowsTheErrorStateWithoutText) {
  Load(Tasks({{1, 11}}), Tasks({}), true, {11}, {});
  UploadError(11, 99);
  TaskViewItem* tile = model_->GetUploadTile(Id(1));
  EXPECT_EQ(2, tile->GetState());
  EXPECT_TRUE(tile->HasActionButtons());
  ShowList();  // the shown tiles make their children
  EXPECT_TRUE(tile->status_view().text().isEmpty());
}

TEST_F(TaskListDataTest, ImportsAndQueuedExportsAppendOnce) {
  Load(Tasks({{1, 11}}), Tasks({{20, 21}}), true, {11}, {21});
  Raise(&Brindle::DataEventObserver::OnPhotoImported, Id(900), gui_test::Photo(32));
  Raise(&Brindle::DataEventObserver::OnPhotoImported, Id(901), gui_test::Photo(32));
  Raise(&Brindle::DataEventObserver::OnExportStatus, Id(22), Id(23), 0);
  Raise(&Brindle::DataEventObserver::OnExportStatus, Id(22), Id(23), 0);
  EXPECT_EQ("up 1:0:0 32:0:0 down 20:0:0 22:0:0", Describe(*list_));
  EXPECT_EQ(QString("p32.jpg"), NameOf(model_->GetUploadTile(Id(32))));
  Raise(&Brindle::DataEventObserver::OnExportStatus, Id(22), Id(23), 2);
  Raise(&Brindle::DataEventObserver::OnDownloadProgress, Id(23), uint64(30), uint64(60));
  EXPECT_EQ("up 1:0:0 32:0:0 down 20:0:0 22:1:50", Describe(*list_));
  Raise(&Brindle::DataEventObserver::OnExportStatus, Id(22), Id(23), 3);
  clock_.Advance(TaskListData::kRemovalDelayMs);
  EXPECT_EQ("up 1:0:0 32:0:0 down 20:0:0", Describe(*list_));
}

TEST_F(TaskListDataTest, EventsBeforeTheFirstBuildAreKeptForIt) {
  model_->RequestTasks();
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(Tasks({{1, 11}, {2, 12}, {3, 13}}), true));
  AnswerNames({11, 12, 13});
  // The export list is still out: no tiles yet.
  Raise(&Brindle::DataEventObserver::OnUploadStatus, Id(11), 0);
  UploadError(12, 8);
  Raise(&Brindle::DataEventObserver::OnPhotoImported, Id(900), gui_test::Photo(14));
  Raise(&Brindle::DataEventObserver::OnUploadProgress, Id(13), uint64(5), uint64(10));
  EXPECT_EQ("", Describe(*list_));
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(Tasks({}), false));
  EXPECT_EQ("up 2:2:0! 3:0:0 14:0:0", Describe(*list_));
}

// After 全部停止 the queues are listed again; events that come while the new
// lists are only partly in reach the tiles on show, found by id.
TEST_F(TaskListDataTest, StopAllReloadKeepsEventsOnTheirOwnTiles) {
  Load(Tasks({{1, 11}, {2, 12}, {3, 13}}), Tasks({{20, 21}, {22, 23}}), true, {11, 12, 13},
       {21, 23});
  model_->StopAll();
  EXPECT_EQ(0, host_.running_);
  EXPECT_EQ(1u, fake()->pause_uploads.size());
  EXPECT_EQ(1u, fake()->pause_exports.size());
  // The new upload list: task 1 finished meanwhile.
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(Tasks({{2, 12}, {3, 13}}), false));
  AnswerNames({12, 13});
  EXPECT_EQ("up 1:0:0 2:0:0 3:0:0 down 20:0:0 22:0:0", Describe(*list_));

  Raise(&Brindle::DataEventObserver::OnUploadStatus, Id(13), 1);
  UploadError(12, 8);
  Raise(&Brindle::DataEventObserver::OnExportStatus, Id(22), Id(23), 2);
  Raise(&Brindle::DataEventObserver::OnDownloadProgress, Id(23), uint64(1), uint64(4));
  model_->CancelTask(model_->GetExportTile(Id(20)));
  EXPECT_EQ("up 1:0:0 2:2:0! 3:1:0 down 22:1:25", Describe(*list_));
  ASSERT_EQ(1u, fake()->cancel_export_photo.size());
  EXPECT_EQ(Id(20), fake()->cancel_export_photo.arg<0>(0));

  // The export list arrives (without the cancelled task 20): one rebuild.
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(Tasks({{22, 23}}), false));
  AnswerNames({23});
  EXPECT_EQ("up 2:2:0! 3:0:0 down 22:0:0", Describe(*list_));
  EXPECT_EQ(0, host_.running_);
}

TEST_F(TaskListDataTest, AnswersOfAnOlderLoadAreDropped) {
  model_->RequestTasks();
  model_->RequestTasks();
  EXPECT_FALSE(fake()->get_all_upload_tasks.Answer(0, Tasks({{1, 11}}), true) &&
               fake()->get_photos.size() > 0);
  EXPECT_EQ(0u, fake()->get_photos.size());
  ASSERT_TRUE(fake()->get_all_upload_tasks.Answer(1, Tasks({}), true));
  ASSERT_TRUE(fake()->get_all_export_tasks.Answer(1, Tasks({}), true));
  EXPECT_EQ(1, host_.empty_tip_);
}

TEST_F(TaskListDataTest, AModelGoneBeforeItsAnswersIsNotCalled) {
  model_->RequestTasks();
  model_->Detach();
  model_.reset();
  EXPECT_TRUE(fake()->get_all_upload_tasks.AnswerLast(Tasks({{1, 11}}), true));
  EXPECT_EQ(0u, fake()->get_photos.size());
  model_ =
      std::make_unique<TaskListData>(page_context().data(), *page_context().theme(), list_.get(),
                                     &host_, clock_.CreateTimer(), clock_.CreateTimer());
}

TEST_F(TaskListDataTest, RetryAndClearButtons) {
  Load(Tasks({{1, 11}, {2, 12}}), Tasks({}), true, {11, 12}, {});
  UploadError(11, 8);
  UploadError(12, 6);
  TaskViewItem* first = model_->GetUploadTile(Id(1));
  ShowList();
  ASSERT_TRUE(first->retry_button());
  first->retry_button()->click();
  RunPending();
  ASSERT_EQ(1u, fake()->retry_upload_photo.size());
  EXPECT_EQ(Id(900), fake()->retry_upload_photo.arg<0>(0));
  EXPECT_EQ(Id(11), fake()->retry_upload_photo.arg<1>(0));
  // The record waits again, and so does its tile, without buttons.
  EXPECT_EQ(TaskRecord::kWaiting, model_->FindUpload(Id(1))->status);
  EXPECT_EQ("up 1:0:0 2:2:0!", Describe(*list_));

  TaskViewItem* second = model_->GetUploadTile(Id(2));
  second->clear_button()->click();
  RunPending();
  ASSERT_EQ(1u, fake()->cancel_photo.size());
  EXPECT_EQ(Id(12), fake()->cancel_photo.arg<1>(0));
  EXPECT_EQ("up 1:0:0", Describe(*list_));
}

// The failed downloads of an album's export are one summary: the album,
// the reason, how many, one 重试 and one 清除; a photo picked by itself
// keeps its own tile. After 重试 the summary follows its photos, and what
// fails again is folded again.
TEST_F(TaskListDataTest, AnAlbumExportsFailuresAreOneSummary) {
  const Protobuf::Task::TaskStatus kWait = Protobuf::Task::ST_Wait;
  Load(Tasks({}), Tasks({{20, 30}, {21, 31}, {22, 32}, {23, 33}, {24, 34}, {25, 35, kWait, 0, 0}}),
       true, {}, {30, 31, 32, 33, 34, 35});
  ShowList();
  auto fail = [this](int64 task, int code) {
    Raise(&Brindle::DataEventObserver::OnExportStatus, Id(task), Id(task + 10),
          int32(Brindle::EXPORT_FAILED));
    fake()->Raise(&Brindle::OperationResultObserver::OnExportError, Id(task), Id(task + 10),
                  int32(code));
    RunPending();
  };
  for (int64 task = 20; task <= 24; ++task) fail(task, Brindle::EXPORT_ERROR_READ_ONLY);
  fail(25, Brindle::EXPORT_ERROR_READ_ONLY);

  // One summary and the picked photo's tile.
  EXPECT_EQ(1u, model_->export_summary_count());
  EXPECT_EQ(2u, model_->export_count());
  const TaskRecord* summary = model_->FindExportSummaryOf(Id(20));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary, model_->FindExportSummaryOf(Id(24)));
  EXPECT_EQ(nullptr, model_->FindExportSummaryOf(Id(25)));
  EXPECT_EQ(5, summary->summary_count);
  EXPECT_EQ(TaskRecord::kError, summary->status);
  const UniqueID summary_id = summary->task_id;
  TaskViewItem* tile = model_->GetExportTile(summary_id);
  ASSERT_TRUE(tile);
  EXPECT_TRUE(tile->is_summary());
  EXPECT_EQ(QStringLiteral("5张照片未能导出"), tile->summary_text());
  EXPECT_EQ(UiText(IDS_TASK_EXPORT_ERROR_READ_ONLY), tile->status_text());
  // The album's folder names it when the album is not listed.
  EXPECT_EQ(QStringLiteral("album900"), tile->name());
  EXPECT_TRUE(tile->HasActionButtons());
  EXPECT_FALSE(model_->GetExportTile(Id(25))->is_summary());
  EXPECT_TRUE(model_->HasFailedExports());

  // 重试: the queue tries its failed downloads again; the summary waits.
  tile->retry_button()->click();
  RunPending();
  EXPECT_EQ(1u, fake()->continue_exports.size());
  EXPECT_EQ(TaskRecord::kWaiting, model_->FindExport(summary_id)->status);
  for (int64 task = 20; task <= 24; ++task) {
    Raise(&Brindle::DataEventObserver::OnExportStatus, Id(task), Id(task + 10),
          int32(Brindle::EXPORT_WAITING));
  }
  // Two are saved; they leave the summary, which shows the album's progress.
  for (int64 task : {20, 21}) {
    Raise(&Brindle::DataEventObserver::OnExportStatus, Id(task), Id(task + 10),
          int32(Brindle::EXPORT_DOWNLOADING));
    Raise(&Brindle::DataEventObserver::OnExportStatus, Id(task), Id(task + 10),
          int32(Brindle::EXPORT_SAVED));
  }
  EXPECT_EQ(TaskRecord::kWaiting, model_->FindExport(summary_id)->status);
  EXPECT_EQ(40, model_->FindExport(summary_id)->percent);
  EXPECT_EQ(nullptr, model_->FindExportSummaryOf(Id(20)));
  // The rest fail again, for another reason: folded again, no new tiles.
  for (int64 task = 22; task <= 24; ++task) fail(task, Brindle::EXPORT_ERROR_DISK_FULL);
  EXPECT_EQ(2u, model_->export_count());
  EXPECT_EQ(3, model_->FindExport(summary_id)->summary_count);
  EXPECT_EQ(UiText(IDS_TASK_EXPORT_ERROR_DISK_FULL),
            model_->GetExportTile(summary_id)->status_text());

  // 清除: its photos are cancelled, the summary goes, the picked one stays.
  model_->GetExportTile(summary_id)->clear_button()->click();
  RunPending();
  ASSERT_EQ(3u, fake()->cancel_export_photo.size());
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Id(22 + i), fake()->cancel_export_photo.arg<0>(i));
  EXPECT_EQ(0u, model_->export_summary_count());
  EXPECT_EQ("down 25:2:0", Describe(*list_));
}

// The same album exported again into the same folder adds to its summary;
// another album, or another folder, has a summary of its own. A list read
// with failed downloads in it shows them folded at once.
TEST_F(TaskListDataTest, OneSummaryPerAlbumAndFolder) {
  const Protobuf::Task::TaskStatus kError = Protobuf::Task::ST_Error;
  const int kReadOnly = Brindle::EXPORT_ERROR_READ_ONLY;
  Load(Tasks({}),
       Tasks({{20, 30, kError, kReadOnly},
              {21, 31, kError, kReadOnly},
              {22, 30, kError, kReadOnly},  // the same photo, a second export
              {23, 32, kError, kReadOnly, 901},
              {24, 33, kError, Brindle::EXPORT_ERROR_SAVE, 0},
              {25, 34}}),
       true, {}, {30, 31, 32, 33, 34});
  EXPECT_EQ(2u, model_->export_summary_count());
  // Two summaries, the picked photo's failure and the waiting download.
  EXPECT_EQ(4u, model_->export_count());
  EXPECT_EQ(3, model_->FindExportSummaryOf(Id(22))->summary_count);
  EXPECT_EQ(1, model_->FindExportSummaryOf(Id(23))->summary_count);
  EXPECT_NE(model_->FindExportSummaryOf(Id(20)), model_->FindExportSummaryOf(Id(23)));
  EXPECT_EQ(TaskRecord::kError, model_->FindExport(Id(24))->status);
  EXPECT_EQ(TaskRecord::kWaiting, model_->FindExport(Id(25))->status);
  // The downloads section lists the others first, then the summaries.
  const std::string shown = Describe(*list_);
  EXPECT_EQ(0u, shown.find("down 24:2:0 25:0:0 ")) << shown;
  EXPECT_TRUE(model_->HasFailedExports());
  EXPECT_TRUE(model_->HasUnfailedTasks());
}

// A download announced by an event carries no album: its failure has the
// lists read again (once for a burst of them), and the album's failures are
// folded when they come.
TEST_F(TaskListDataTest, AFailureBeforeTheAlbumIsKnownReadsTheListsAgain) {
  Load(Tasks({}), Tasks({}), true, {}, {});
  for (int64 task : {40, 41, 42})
    Raise(&Brindle::DataEventObserver::OnExportStatus, Id(task), Id(task + 10),
          int32(Brindle::EXPORT_QUEUED));
  EXPECT_EQ(3u, model_->export_count());
  const size_t lists = fake()->get_all_export_tasks.size();
  for (int64 task : {40, 41, 42}) {
    fake()->Raise(&Brindle::OperationResultObserver::OnExportError, Id(task), Id(task + 10),
                  int32(Brindle::EXPORT_ERROR_READ_ONLY));
    RunPending();
  }
  ASSERT_EQ(lists + 1, fake()->get_all_export_tasks.size());
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(Tasks({}), true));
  const int kReadOnly = Brindle::EXPORT_ERROR_READ_ONLY;
  const Protobuf::Task::TaskStatus kError = Protobuf::Task::ST_Error;
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(
      Tasks(
          {{40, 50, kError, kReadOnly}, {41, 51, kError, kReadOnly}, {42, 52, kError, kReadOnly}}),
      true));
  AnswerNames({50, 51, 52});
  EXPECT_EQ(1u, model_->export_summary_count());
  EXPECT_EQ(1u, model_->export_count());
  EXPECT_EQ(3, model_->FindExportSummaryOf(Id(41))->summary_count);
  // A later failure of another unlisted download asks once more.
  Raise(&Brindle::DataEventObserver::OnExportStatus, Id(43), Id(53), int32(Brindle::EXPORT_QUEUED));
  fake()->Raise(&Brindle::OperationResultObserver::OnExportError, Id(43), Id(53),
                int32(Brindle::EXPORT_ERROR_READ_ONLY));
  RunPending();
  EXPECT_EQ(lists + 2, fake()->get_all_export_tasks.size());
}

TEST_F(TaskListDataTest, StartAllRunsBothQueues) {
  Load(Tasks({{1, 11}}), Tasks({}), false, {11}, {});
  EXPECT_EQ(0, host_.running_);
  model_->StartAll();
  EXPECT_EQ(1, host_.running_);
  EXPECT_TRUE(model_->running());
  EXPECT_EQ(1u, fake()->continue_uploads.size());
  EXPECT_EQ(1u, fake()->continue_exports.size());
}

TEST_F(TaskListDataTest, ProgressIsStoredAtOnceAndPaintedOnTheTimer) {
  Load(Tasks({{1, 11}}), Tasks({}), true, {11}, {});
  TaskViewItem* tile = model_->GetUploadTile(Id(1));
  for (uint64 sent = 1; sent <= 50; ++sent)
    Raise(&Brindle::DataEventObserver::OnUploadProgress, Id(11), sent, uint64(100));
  EXPECT_EQ(50, tile->progress());
  EXPECT_EQ(1, tile->GetState());
  clock_.Advance(TaskListData::kProgressPaintMs);
  // A tile removed while waiting for its repaint is forgotten.
  Raise(&Brindle::DataEventObserver::OnUploadProgress, Id(11), uint64(60), uint64(100));
  model_->ClearUpload(Id(1));
  clock_.Advance(TaskListData::kProgressPaintMs);
  EXPECT_EQ("", Describe(*list_));
}

// The record holds all a tile shows: events reach records whose tiles are
// gone, and a tile made again from its record shows what the old one would.
TEST_F(TaskListDataTest, TilesAreViewsOfTheirRecords) {
  Load(Tasks({{1, 11}, {2, 12}, {3, 13}, {4, 14}}), Tasks({{20, 21}}), true, {11, 12, 13, 14},
       {21});
  // Every tile goes, as a list that keeps tiles only near the view drops them.
  std::vector<ListItem*> tiles;
  for (ListItem* item : list_->items()) {
    if (qobject_cast<TaskViewItem*>(item)) tiles.push_back(item);
  }
  list_->DeleteEntries(tiles);
  ASSERT_EQ(nullptr, model_->GetUploadTile(Id(1)));

  Raise(&Brindle::DataEventObserver::OnUploadProgress, Id(11), uint64(30), uint64(40));
  UploadError(12, 8);
  Raise(&Brindle::DataEventObserver::OnUploadStatus, Id(13), 0);
  Raise(&Brindle::DataEventObserver::OnUploadProgress, Id(14), uint64(9), uint64(10));
  UploadError(14, 6);
  model_->RetryUpload(Id(4));
  Raise(&Brindle::DataEventObserver::OnExportStatus, Id(20), Id(21), 2);
  Raise(&Brindle::DataEventObserver::OnDownloadProgress, Id(21), uint64(500), uint64(100));
  clock_.Advance(TaskListData::kProgressPaintMs);

  const struct {
    int64 task;
    bool upload;
    int state, progress;
    bool retry;
    QString text;
  } kCases[] = {
      {1, true, 1, 75, false, ""},    {2, true, 2, 0, true, UiText(IDS_TASK_ERROR_NO_FREE_SPACE)},
      {3, true, 1, 100, false, ""},   {4, true, 0, 90, false, UiText(IDS_TASK_WAITING)},
      {20, false, 1, 100, false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.task);
    const TaskRecord* record =
        c.upload ? model_->FindUpload(Id(c.task)) : model_->FindExport(Id(c.task));
    ASSERT_TRUE(record);
    TaskViewItem tile(*page_context().theme(), model_.get(), *record, c.upload, strip_);
    EXPECT_EQ(c.state, tile.GetState());
    EXPECT_EQ(c.progress, tile.progress());
    EXPECT_EQ(c.retry, tile.HasActionButtons());
    EXPECT_EQ(c.text, tile.status_view().text());
    EXPECT_EQ(QString("p%1.jpg").arg(c.upload ? 10 + c.task : 21), tile.name());
  }
  // Done tasks leave as ever, tile or not.
  clock_.Advance(TaskListData::kRemovalDelayMs);
  EXPECT_EQ(nullptr, model_->FindUpload(Id(3)));
  EXPECT_EQ(3u, model_->upload_count());
}

// A long list in a scroll view: tiles exist only near the view, each made
// from the record at its index, also after removals and imports elsewhere;
// events reach far records and show once their tiles are made.
TEST_F(TaskListDataTest, ALongListMakesTilesOnlyNearTheView) {
  ExtensiveScrollView view(new ExtensiveScrollBar(TestTheme(), true),
                           new ExtensiveScrollBar(TestTheme(), false), nullptr);
  ScrollingListCtrl* list = new ScrollingListCtrl;  // owned by the view
  list->SetTopMargin(10);
  list->SetItemWidth(TaskViewItem::kWidth);
  list->SetColumnSpacing(0);
  view.SetContents(list);
  view.resize(700, 400);
  TaskListData model(page_context().data(), *page_context().theme(), list, &host_,
                     clock_.CreateTimer(), clock_.CreateTimer());

  const int kUploads = 2000;
  scoped_refptr<Protobuf::TaskList> uploads(new Protobuf::TaskList);
  std::vector<int64> photos;
  for (int i = 1; i <= kUploads; ++i) {
    *uploads->add_tasks() = Tasks({{i, 10000 + i}})->tasks(0);
    photos.push_back(10000 + i);
  }
  model.RequestTasks();
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(uploads, true));
  AnswerNames(photos);
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(Tasks({{20, 21}, {22, 23}}), false));
  AnswerNames({21, 23});

  // The task ids of the list's entries in order, 0 for a header.
  std::vector<int64> expected;
  expected.push_back(0);
  for (int i = 1; i <= kUploads; ++i) expected.push_back(i);
  expected.push_back(0);
  expected.push_back(20);
  expected.push_back(22);
  auto check_tiles = [&] {
    list->FlushLayout();
    ASSERT_EQ(static_cast<int>(expected.size()), list->GetItemCount());
    int made = 0;
    for (int i = 0; i < list->GetItemCount(); ++i) {
      auto* tile = qobject_cast<TaskViewItem*>(list->GetItemAt(i));
      if (!tile) continue;
      ++made;
      EXPECT_EQ(expected[i], tile->task_id().low) << "entry " << i;
    }
    EXPECT_LT(0, made);
    EXPECT_GT(200, made);
    EXPECT_EQ(made, list->GetMadeItemCount());
  };
  check_tiles();
  EXPECT_EQ(nullptr, model.GetUploadTile(Id(1500)));
  // The hot tile holds the cancel strip; scrolled far away, it is dropped
  // and gives the strip back.
  TaskViewItem* hot = model.GetUploadTile(Id(1));
  ASSERT_TRUE(hot);
  hot->SetHot(true);
  EXPECT_EQ(hot, strip_->parentWidget());
  view.vertical_scroll_bar()->ScrollToPosition(20000);
  list->FlushLayout();
  EXPECT_EQ(nullptr, model.GetUploadTile(Id(1)));
  EXPECT_EQ(nullptr, strip_->parentWidget());
  EXPECT_EQ(nullptr, list->hot_item());
  view.vertical_scroll_bar()->ScrollToPosition(0);

  // Far records change; a far and a near one finish; a photo is imported.
  Raise(&Brindle::DataEventObserver::OnUploadProgress, Id(11500), uint64(30), uint64(60));
  UploadError(11600, 8);
  Raise(&Brindle::DataEventObserver::OnUploadStatus, Id(10002), 0);
  Raise(&Brindle::DataEventObserver::OnUploadStatus, Id(11000), 0);
  Raise(&Brindle::DataEventObserver::OnPhotoImported, Id(900), gui_test::Photo(5000));
  expected.insert(expected.begin() + 1 + kUploads, 5000);
  check_tiles();
  clock_.Advance(TaskListData::kRemovalDelayMs);
  expected.erase(std::remove_if(expected.begin(), expected.end(),
                                [](int64 id) { return id == 2 || id == 1000; }),
                 expected.end());
  check_tiles();
  EXPECT_EQ(static_cast<size_t>(kUploads - 1), model.upload_count());

  // Scrolled there, the far tiles show their records.
  auto scroll_to = [&](int64 task) {
    const int index =
        static_cast<int>(std::find(expected.begin(), expected.end(), task) - expected.begin());
    view.vertical_scroll_bar()->ScrollToPosition(list->GetItemBounds(index).top());
    check_tiles();
    return model.GetUploadTile(Id(task));
  };
  TaskViewItem* progressing = scroll_to(1500);
  ASSERT_TRUE(progressing);
  EXPECT_EQ(1, progressing->GetState());
  EXPECT_EQ(50, progressing->progress());
  EXPECT_EQ(QString("p11500.jpg"), progressing->name());
  TaskViewItem* failed = scroll_to(1600);
  ASSERT_TRUE(failed);
  EXPECT_EQ(2, failed->GetState());
  EXPECT_TRUE(failed->HasActionButtons());
  EXPECT_EQ(nullptr, model.GetUploadTile(Id(1)));
  // The end: the import and the downloads after their header.
  view.vertical_scroll_bar()->ScrollToPosition(view.vertical_scroll_bar()->GetMaxPosition());
  check_tiles();
  ASSERT_TRUE(model.GetExportTile(Id(22)));
  EXPECT_TRUE(model.GetUploadTile(Id(5000)));
  // As the page goes: the tiles go before their model.
  model.Detach();
  list->DeleteAllItems();
}

// The cancel strip: only a hot tile below 100 % and not a failed upload
// shows it (a failed download is cleared with it), and it moves from tile
// to tile.
TEST_F(TaskListDataTest, CancelStripFollowsTheHotTile) {
  const struct {
    bool hot;
    int state, progress;
    bool upload;
    bool offers;
  } kCases[] = {{true, 0, 0, true, true},    {true, 1, 99, true, true},
                {true, 1, 100, true, false}, {true, 2, 0, true, false},
                {false, 1, 10, true, false}, {true, 2, 0, false, true},
                {true, 2, 100, false, true}, {false, 2, 0, false, false}};
  for (const auto& c : kCases)
    EXPECT_EQ(c.offers, TaskViewItem::OffersCancel(c.hot, c.state, c.progress, c.upload));

  Load(Tasks({{1, 11}, {2, 12}, {3, 13}}), Tasks({}), true, {11, 12, 13}, {});
  TaskViewItem* a = model_->GetUploadTile(Id(1));
  TaskViewItem* b = model_->GetUploadTile(Id(2));
  TaskViewItem* c = model_->GetUploadTile(Id(3));
  a->SetHot(true);
  EXPECT_EQ(a, strip_->parentWidget());
  b->SetHot(true);
  EXPECT_FALSE(a->IsHot());
  EXPECT_EQ(b, strip_->parentWidget());
  Raise(&Brindle::DataEventObserver::OnUploadStatus, Id(13), 0);
  c->SetHot(true);
  EXPECT_EQ(nullptr, strip_->parentWidget());
  // Removing the tile that holds the strip gives the strip back.
  b->SetHot(true);
  model_->CancelTask(b);
  EXPECT_EQ(nullptr, strip_->parentWidget());
  EXPECT_EQ(Id(12), fake()->cancel_photo.arg<1>(0));
}

TEST(TaskStatusViewTest, Geometry) {
  EXPECT_EQ(48, TaskStatusView::ProgressBarWidth(37, 130));
  EXPECT_EQ(0, TaskStatusView::ProgressBarWidth(-5, 130));
  EXPECT_EQ(130, TaskStatusView::ProgressBarWidth(150, 130));
  EXPECT_EQ(QRect(5, 2, 60, 16),
            TaskStatusView::ErrorLabelBounds(QSize(130, 20), 0, QSize(60, 16)));
  EXPECT_EQ(QRect(26, 2, 99, 16),
            TaskStatusView::ErrorLabelBounds(QSize(130, 20), 16, QSize(200, 16)));
}

// --- Found by the day's import stretch ---
// 全部开始 right after 全部停止: the list asked for while the queues were
// stopped must not show them stopped once it arrives.
TEST_F(TaskListDataTest, StartAllBeforeTheStopReloadArrivesStaysRunning) {
  Load(Tasks({{1, 11}, {2, 12}}), Tasks({}), true, {11, 12}, {});
  model_->StopAll();
  const size_t stop_load = fake()->get_all_upload_tasks.size() - 1;
  model_->StartAll();
  EXPECT_EQ(1, host_.running_);
  // The list of the stopped queues comes late, then the one asked for after
  // 全部开始.
  fake()->get_all_upload_tasks.Answer(stop_load, Tasks({{1, 11}, {2, 12}}), false);
  ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(Tasks({{1, 11}, {2, 12}}), true));
  AnswerNames({11, 12});
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(Tasks({}), true));
  EXPECT_TRUE(model_->running());
  EXPECT_EQ(1, host_.running_);
  EXPECT_EQ("up 1:0:0 2:0:0", Describe(*list_));
}

}  // namespace

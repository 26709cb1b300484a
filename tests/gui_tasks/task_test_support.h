#ifndef TESTS_GUI_TASKS_TASK_TEST_SUPPORT_H_
#define TESTS_GUI_TASKS_TASK_TEST_SUPPORT_H_

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QLabel>

#include "base/ref_counted.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/tasks/task_list_data.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/unique_id.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_theme/fake_clock_timer.h"

namespace task_test {

// One task of a queue's list: ids are UniqueID(n, 0).
struct TaskSpec {
  int64 task;
  int64 photo;
  Protobuf::Task::TaskStatus status = Protobuf::Task::ST_Wait;
  int error_code = 0;
  // The task's album, UniqueID(album, 0); 0: none (a download of photos
  // picked one by one).
  int64 album = 900;
};

inline UniqueID Id(int64 n) { return UniqueID(n, 0); }

// What the model asks of its page, recorded.
class FakeHost : public TaskListHost {
 public:
  void SetRunning(bool running) override { running_ = running; }
  void ShowEmptyTip(bool show) override { empty_tip_ = show; }
  void LayoutPage() override { ++layouts_; }
  ButtonStripView* GetCancelStrip() override { return strip_; }

  ButtonStripView* strip_ = nullptr;
  int running_ = -1;
  int empty_tip_ = -1;
  int layouts_ = 0;
};

inline scoped_refptr<Protobuf::TaskList> TaskListOf(const std::vector<TaskSpec>& specs) {
  scoped_refptr<Protobuf::TaskList> list(new Protobuf::TaskList);
  for (const TaskSpec& spec : specs) {
    Protobuf::Task* task = list->add_tasks();
    task->set_id(Id(spec.task).ToBytes());
    task->set_photo(Id(spec.photo).ToBytes());
    task->set_collection_id(spec.album ? Id(spec.album).ToBytes() : UniqueID::Unset().ToBytes());
    if (spec.album) task->set_param("/exports/album" + std::to_string(spec.album));
    task->set_status(spec.status);
    task->set_error_code(spec.error_code);
  }
  return list;
}

inline scoped_refptr<Protobuf::TaskList> Tasks(std::initializer_list<TaskSpec> specs) {
  return TaskListOf(std::vector<TaskSpec>(specs));
}

// The list's entries after a layout: "up" / "down" for the headers, and per
// tile "<task>:<state>:<progress>" with "!" when it offers 重试 / 清除; "?"
// for an entry without a widget (the lists of these tests are short enough
// for every tile to be made).
inline std::string Describe(ListCtrl& list) {
  list.FlushLayout();
  std::string text;
  for (ListItem* item : list.items()) {
    if (!text.empty()) text += " ";
    if (auto* header = qobject_cast<TaskSectionHeader*>(item)) {
      text += header->text() == UiText(IDS_TASK_UPLOAD_SECTION) ? "up" : "down";
    } else if (auto* tile = qobject_cast<TaskViewItem*>(item)) {
      text += std::to_string(tile->task_id().low) + ":" + std::to_string(tile->GetState()) + ":" +
              std::to_string(tile->progress()) + (tile->HasActionButtons() ? "!" : "");
    } else {
      text += "?";
    }
  }
  return text;
}

// A task list model over a list control and a recording host, on the fake
// data layer, with timers on a clock the test moves.
class TaskListDataFixture : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    list_ = std::make_unique<ListCtrl>();
    list_->resize(800, 600);
    strip_ = new ButtonStripView;
    strip_->AddButton(new QLabel);
    host_.strip_ = strip_;
    model_ =
        std::make_unique<TaskListData>(page_context().data(), *page_context().theme(), list_.get(),
                                       &host_, clock_.CreateTimer(), clock_.CreateTimer());
  }
  void TearDown() override {
    model_->Detach();
    list_.reset();
    delete strip_;
    model_.reset();
    FakeDataLayerTest::TearDown();
  }

  // Answers the newest photo request with the photos asked for.
  void AnswerNames(const std::vector<int64>& photos) {
    scoped_refptr<Protobuf::PhotoList> list(new Protobuf::PhotoList);
    for (int64 n : photos) *list->add_photos() = *gui_test::Photo(n);
    ASSERT_TRUE(fake()->get_photos.AnswerLast(list));
  }
  // Answers the upload list (and its names), then the export list (and its
  // names), each with whether its queue runs.
  void Load(const scoped_refptr<Protobuf::TaskList>& uploads, bool uploads_running,
            const scoped_refptr<Protobuf::TaskList>& exports, bool exports_running,
            const std::vector<int64>& upload_photos, const std::vector<int64>& export_photos) {
    model_->RequestTasks();
    ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(uploads, uploads_running));
    if (uploads->tasks_size()) AnswerNames(upload_photos);
    ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(exports, exports_running));
    if (exports->tasks_size()) AnswerNames(export_photos);
    // Tiles are made when the list lays its entries out: lay out now, so the
    // tests find every tile whatever else ran in the process before.
    list_->FlushLayout();
  }

  FakeClock clock_;
  FakeHost host_;
  std::unique_ptr<ListCtrl> list_;
  ButtonStripView* strip_ = nullptr;
  std::unique_ptr<TaskListData> model_;
};

}  // namespace task_test

#endif  // TESTS_GUI_TASKS_TASK_TEST_SUPPORT_H_

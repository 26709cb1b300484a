#ifndef BRINDLE_GUI_TASKS_TASK_PAGE_H_
#define BRINDLE_GUI_TASKS_TASK_PAGE_H_

#include <memory>

#include <QPointer>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/data/data_proxy.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/tasks/task_list_data.h"
#include "brindle/gui/themes/theme_image.h"

class BitmapButton;
class EmptyTipView;
class ExtensiveScrollView;
class FlowContainerView;
class QLabel;
class ScrollingListCtrl;
class ShownEntriesWatch;

// What the task page's line says while a queue waits to try a transfer
// again: nothing when no queue waits, or when every task listed failed for
// good (none will be tried by itself); that the tasks will be tried again,
// or, beside tasks that failed for good, that the waiting ones will.
enum class TaskWaitingLine { kNone, kAll, kWaitingOnes };
// |listed|: the tasks are listed (before, the queue's word is all there is).
TaskWaitingLine GetTaskWaitingLine(bool queue_waits, bool listed, bool unfailed_tasks,
                                   bool failed_tasks);

// The page "w4k.task": the running uploads and downloads as a grid of tiles
// under a header with 返回首页, the title and 全部开始 / 全部停止. It is made
// anew at each visit and asks the queues for their lists when made. While a
// queue waits to try a transfer again (the service cannot be reached), a
// line over the tiles says so (GetTaskWaitingLine); 全部开始 stays offered
// while an upload has failed, and tries the failed ones again.
class TaskPage : public QWidget,
                 public ButtonListener,
                 public AppPage,
                 public TaskListHost,
                 public DataProxyObserver {
  Q_OBJECT

 public:
  explicit TaskPage(const PageContext& context);
  ~TaskPage() override;

  // AppPage.
  bool ShouldKeepAlive() override { return false; }
  QWidget* GetView() override { return this; }

  // TaskListHost.
  void SetRunning(bool running) override;
  void ShowEmptyTip(bool show) override;
  void LayoutPage() override { Layout(); }
  ButtonStripView* GetCancelStrip() override { return cancel_strip_; }
  void TaskStatesChanged() override { UpdateWaitingLine(); }
  void ShownTilesChanged() override;

  // ButtonListener.
  void ButtonPressed(QAbstractButton* sender) override;

  // DataProxyObserver.
  void OnTransfersWaiting(bool waiting) override;
  void OnWaitReason(Brindle::WaitingWork work, Brindle::WaitReason reason) override;

  void Layout();

  TaskListData* model() const { return model_.get(); }
  ScrollingListCtrl* list() const { return list_; }
  ExtensiveScrollView* scroll_view() const { return scroll_view_; }
  EmptyTipView* empty_tip() const { return empty_tip_; }
  BitmapButton* start_button() const { return start_; }
  BitmapButton* stop_button() const { return stop_; }
  BitmapButton* back_button() const { return back_; }
  BitmapButton* cancel_button() const { return cancel_; }
  // The line saying that transfers wait for the service (null when none).
  QLabel* waiting_line() const { return waiting_line_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  BitmapButton* MakeRunButton(int text, const ThemeImage& icon);
  // Shows, words or removes the waiting line as GetTaskWaitingLine says.
  void UpdateWaitingLine();
  // Tells the model which entries are on screen (none while hidden).
  void UpdateShownTiles();
  DataProxy* Proxy() const { return context_.data().proxy(); }

  const PageContext context_;
  void CancelHotTask();

  EmptyTipView* empty_tip_ = nullptr;
  ScrollingListCtrl* list_ = nullptr;
  ExtensiveScrollView* scroll_view_ = nullptr;
  FlowContainerView* run_box_ = nullptr;
  BitmapButton* start_ = nullptr;
  BitmapButton* stop_ = nullptr;
  // Never a child of the page: the hovered tile shows it.
  QPointer<ButtonStripView> cancel_strip_;
  BitmapButton* cancel_ = nullptr;
  BitmapButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* waiting_line_ = nullptr;
  TaskWaitingLine waiting_ = TaskWaitingLine::kNone;
  Brindle::WaitReason waiting_reason_ = Brindle::WaitReason::kNone;
  std::unique_ptr<TaskListData> model_;
  // Made with the list, gone before it.
  std::unique_ptr<ShownEntriesWatch> shown_watch_;

  DISALLOW_COPY_AND_ASSIGN(TaskPage);
};

#endif  // BRINDLE_GUI_TASKS_TASK_PAGE_H_

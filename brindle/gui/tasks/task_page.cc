/*
 * Runs the task page: it builds the header buttons, the tile grid and the shared cancel strip,
 * then hands the grid to a TaskListData model that calls back through the TaskListHost methods.
 * Button presses go to the model or the navigator, while proxy notifications and task state
 * changes all end in UpdateWaitingLine, which rereads the current state. Layout places the parts
 * from top to bottom, so whatever adds or removes the waiting line must run it again. Scrolling,
 * showing and hiding change the range of entries the model is told is on screen.
 */
#include "brindle/gui/tasks/task_page.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/frame/page_parts.h"
#include "brindle/gui/frame/waiting_texts.h"
#include "brindle/gui/list/flow_container_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/list/shown_entries_watch.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/page_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

// The order of the tests matters: the two task flags count only once the tasks are listed. With a
// waiting queue and a built list, unfailed and failed tasks together give kWaitingOnes, unfailed
// ones alone give kAll, and failed ones alone give kNone.
TaskWaitingLine GetTaskWaitingLine(bool queue_waits, bool listed, bool unfailed_tasks,
                                   bool failed_tasks) {
  if (!queue_waits) return TaskWaitingLine::kNone;
  if (!listed) return TaskWaitingLine::kAll;
  if (!unfailed_tasks) return TaskWaitingLine::kNone;
  return failed_tasks ? TaskWaitingLine::kWaitingOnes : TaskWaitingLine::kAll;
}

TaskPage::TaskPage(const PageContext& context) : context_(context) {
  back_ = MakeBackHomeButton(*context_.theme(), this, this);
  // In the face of the run buttons beside it.
  back_->SetFont(context_.theme()->GetSimSunFont());

  title_ =
      NewPlainLabel(*context_.theme(), this, UiText(IDS_TASK_PAGE_TITLE), kPageHeaderTextColor);

  // Nothing listens to the grid: the hovered tile's cancel button is the
  // one thing to press on it.
  list_ =
      MakePageGrid(*context_.theme(), this, TaskViewItem::kWidth, nullptr, nullptr, &scroll_view_);

  run_box_ = new FlowContainerView(this);
  start_ = MakeRunButton(IDS_TASK_START_ALL, kToolbarStartAllIcon);
  stop_ = MakeRunButton(IDS_TASK_STOP_ALL, kToolbarStopAllIcon);
  run_box_->AddChildView(start_);
  run_box_->AddChildView(stop_);
  start_->setObjectName(QStringLiteral("task.start"));
  stop_->setObjectName(QStringLiteral("task.stop"));
  back_->setObjectName(QStringLiteral("task.back"));

  // Made without a parent because tiles adopt it in turn; the destructor therefore has to delete
  // it.
  cancel_strip_ = new ButtonStripView;
  cancel_ = new BitmapButton(*context_.theme(), this, kTaskCancelButton);
  cancel_->setToolTip(UiText(IDS_TASK_CANCEL_TOOLTIP));
  cancel_strip_->AddButton(cancel_);
  cancel_strip_->hide();

  // Needs list_ to exist already. The pointer stays null until the model's constructor has
  // returned, so host methods that can be called that early test model_ first.
  model_ = std::make_unique<TaskListData>(context_.data(), *context_.theme(), list_, this);
  shown_watch_ =
      std::make_unique<ShownEntriesWatch>(list_, scroll_view_, [this] { UpdateShownTiles(); });
  model_->RequestTasks();

  // Observing reports only later changes, so the present state is fetched once by hand.
  if (DataProxy* proxy = Proxy()) {
    proxy->observers().AddObserver(this);
    OnTransfersWaiting(proxy->transfers_waiting());
  }
}

// The order matters. Notifications stop first, and the watch goes while the list it looks at still
// exists. Deleting the tiles makes the one holding the cancel strip let go of it, so the strip can
// then be deleted on its own. The model goes last because tiles keep a raw pointer to it.
TaskPage::~TaskPage() {
  if (DataProxy* proxy = Proxy()) proxy->observers().RemoveObserver(this);
  shown_watch_.reset();
  model_->Detach();
  list_->DeleteAllItems();
  delete cancel_strip_.data();
  model_.reset();
}

BitmapButton* TaskPage::MakeRunButton(int text, const ThemeImage& icon) {
  BitmapButton* button = new BitmapButton(*context_.theme(), this, kPageButton);
  button->SetText(UiText(static_cast<UiTextId>(text)));
  button->SetTextColor(kPageHeaderTextColor);
  button->SetIcon(icon);
  return button;
}

void TaskPage::SetRunning(bool running) {
  // While the queues run, 全部开始 still tries the failed transfers again.
  start_->setEnabled(!running || (model_ && model_->HasFailedTasks()));
  stop_->setEnabled(running);
}

// The argument is not used: the state is read back from the proxy together with the wait reason,
// so both come from the same moment.
void TaskPage::OnTransfersWaiting(bool waiting) { UpdateWaitingLine(); }

void TaskPage::OnWaitReason(Brindle::WaitingWork work, Brindle::WaitReason reason) {
  if (work != Brindle::WaitingWork::kSync) UpdateWaitingLine();
}

void TaskPage::UpdateWaitingLine() {
  DataProxy* proxy = Proxy();
  const bool queue_waits = proxy && proxy->transfers_waiting();
  // The tasks are looked at only while a queue waits.
  const bool listed = model_ && model_->built();
  const TaskWaitingLine line =
      queue_waits ? GetTaskWaitingLine(true, listed, listed && model_->HasUnfailedTasks(),
                                       listed && model_->HasFailedTasks())
                  : TaskWaitingLine::kNone;
  const Brindle::WaitReason reason =
      proxy ? proxy->transfers_wait_reason() : Brindle::WaitReason::kNone;
  // The wording depends on both values, so a change of reason alone must get past this test.
  if (line == waiting_ && reason == waiting_reason_) return;
  // Only the line's appearing or vanishing moves the grid. Going from kAll to kWaitingOnes gives
  // false here, and just the text is replaced.
  const bool relayout = (line == TaskWaitingLine::kNone) != (waiting_ == TaskWaitingLine::kNone);
  waiting_ = line;
  waiting_reason_ = reason;
  if (line == TaskWaitingLine::kNone) {
    delete waiting_line_;
    waiting_line_ = nullptr;
  } else {
    const QString text = UiText(WaitingTextId(
        line == TaskWaitingLine::kAll ? WaitingLine::kAllTasks : WaitingLine::kWaitingTasks,
        reason));
    if (!waiting_line_) {
      waiting_line_ = NewPlainLabel(*context_.theme(), this, text, kPageNoticeTextColor);
      waiting_line_->setObjectName(QStringLiteral("task.waiting"));
      waiting_line_->setAlignment(Qt::AlignCenter);
      // Qt does not show a child added to an already visible parent by itself.
      waiting_line_->show();
    }
    waiting_line_->setText(text);
  }
  if (relayout) Layout();
}

void TaskPage::ShowEmptyTip(bool show) {
  if (!show) {
    if (!empty_tip_) return;
    delete empty_tip_;
    empty_tip_ = nullptr;
    // The placeholder disabled both run buttons: they follow the queues
    // again.
    SetRunning(model_->running());
    return;
  }
  // An existing placeholder is kept, but the buttons below are disabled at every call, since
  // SetRunning may have enabled one in between.
  if (!empty_tip_) {
    const QRect bounds = scroll_view_->geometry();
    empty_tip_ = CreateEmptyTipView(*context_.theme(), this, bounds.x(), bounds.y(), bounds.width(),
                                    bounds.height(), kEmptyTasksPicture, nullptr, kNoThemeImage,
                                    kNoThemeImage, QString(), UiText(IDS_TASK_EMPTY),
                                    kTaskPageStyle.empty_tip_offset, nullptr);
  }
  start_->setEnabled(false);
  stop_->setEnabled(false);
}

void TaskPage::Layout() {
  const QSize back = back_->sizeHint();
  back_->setGeometry(0, 0, back.width(), back.height());
  const QSize title = title_->sizeHint();
  // Centred on the back button's height: a title 16 high beside a button 30 high starts at y = 7.
  title_->setGeometry(back.width() + kTaskPageStyle.title_gap, (back.height() - title.height()) / 2,
                      title.width(), title.height());
  // Both run buttons on one line, also where the fonts are wider: the flow
  // keeps its row spacing free after the last child of a row.
  const int box_width = std::max(
      kTaskPageStyle.run_box_width,
      start_->sizeHint().width() + stop_->sizeHint().width() + kTaskPageStyle.run_box_slack);
  // Laid out at its width first: its height is that of the rows it then has.
  run_box_->setGeometry(width() - box_width, 0, box_width, run_box_->height());
  run_box_->Layout();
  run_box_->resize(box_width, run_box_->GetHeightForWidth(box_width));
  // QRect::bottom() is the last row inside the rectangle, so a box 30 high at y = 0 has bottom 29
  // and the next part starts at 30.
  int top = run_box_->geometry().bottom() + 1;
  if (waiting_line_) {
    waiting_line_->setGeometry(0, top, width(), kTaskPageStyle.waiting_line_height);
    waiting_line_->raise();
    top += kTaskPageStyle.waiting_line_height;
  }
  // A page shorter than its header gets a grid of height 0, not a negative one. The placeholder
  // copies these bounds afterwards.
  scroll_view_->SetBounds(QRect(0, top, width(), std::max(0, height() - top)));
  scroll_view_->Layout();
  if (empty_tip_) empty_tip_->setGeometry(scroll_view_->geometry());
}

void TaskPage::ShownTilesChanged() {
  // The watch is made after the model, so it can still be null when the model calls this.
  if (shown_watch_) shown_watch_->Schedule();
}

void TaskPage::UpdateShownTiles() {
  int first = 0;
  int last = 0;
  // The range 0, 0 stands for no tiles on screen.
  if (!isVisible() || !shown_watch_->GetShownEntries(&first, &last)) first = last = 0;
  model_->SetShownEntries(first, last, devicePixelRatioF());
}

bool TaskPage::event(QEvent* event) {
  // What the cache sharpens is what a user sees.
  if (event->type() == QEvent::Show) ShownTilesChanged();
  // Hiding reports the empty range at once instead of scheduling it through the watch.
  if (event->type() == QEvent::Hide && model_) model_->SetShownEntries(0, 0, devicePixelRatioF());
  return QWidget::event(event);
}

void TaskPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void TaskPage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintPageBackground(*context_.theme(), &painter, this);
}

void TaskPage::ButtonPressed(QAbstractButton* sender) {
  if (sender == start_) {
    model_->StartAll();
  } else if (sender == stop_) {
    model_->StopAll();
  } else if (sender == cancel_) {
    // The tile goes with its task, and the cancel button sits on it: cancel
    // after the button's own handler.
    QMetaObject::invokeMethod(
        this, [this] { CancelHotTask(); }, Qt::QueuedConnection);
  } else if (sender == back_) {
    context_.navigator()->NavigateTo(kHomePageId);
  }
}

void TaskPage::CancelHotTask() {
  // The hovered tile is looked up when the queued call runs, not at the press. The cast gives null
  // when no item is hot or the hot one is not a task tile, such as a section header.
  model_->CancelTask(qobject_cast<TaskViewItem*>(list_->hot_item()));
}

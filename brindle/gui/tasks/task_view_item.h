#ifndef BRINDLE_GUI_TASKS_TASK_VIEW_ITEM_H_
#define BRINDLE_GUI_TASKS_TASK_VIEW_ITEM_H_

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/list/list_item.h"
#include "brindle/gui/themes/page_styles.h"
#include "core/runtime/unique_id.h"

class BitmapButton;
class QLabel;
class QPainter;
class BrindleThemeProvider;
class TaskListData;
struct TaskRecord;

// The status area of a task tile: "等待..." while waiting, a progress bar
// with its percentage while running, an error icon and text on failure.
// Painted by its tile (no widget of its own: a list of ten thousand tiles
// would otherwise hold as many status widgets and labels).
class TaskStatusView {
 public:
  enum State { kWaiting = 0, kRunning = 1, kError = 2 };

  TaskStatusView();
  ~TaskStatusView();

  // 0, 1 or 2; another value is a failed check and keeps the state.
  void SetState(int state);
  int state() const { return state_; }
  // Clamped to 0..100.
  void SetProgress(int percent);
  int progress() const { return progress_; }
  void SetErrorText(const QString& text);
  // What a waiting task says instead of the plain waiting text (none when
  // empty); the stopped text goes first.
  void SetWaitingText(const QString& text) { waiting_text_ = text; }
  // Whether the queues are stopped: a waiting task then reads "已停止".
  void SetStopped(bool stopped) { stopped_ = stopped; }
  bool stopped() const { return stopped_; }
  // The text shown: the waiting (or stopped) text, the error text, none
  // while running.
  QString text() const;

  // Paints the area into `bounds` (plain text only) with `theme`'s fonts and
  // images.
  void Paint(BrindleThemeProvider& theme, QPainter* painter, const QRect& bounds) const;

  // The width of the green part of the bar.
  static int ProgressBarWidth(int percent, int width);
  // The error text's box: after the icon (10 px gap) or at x 5 without one,
  // vertically centred, no wider than its preferred width.
  static QRect ErrorLabelBounds(const QSize& view, int icon_width, const QSize& label);
  // The percentage's box: the area's last 25 pixels, or wider to the left
  // when the text needs more, so that "100%" is never cut.
  static QRect PercentBox(const QRect& bounds, int text_width, int text_height);
  static constexpr int kPercentBoxWidth = 25;
  static constexpr int kPercentInkMargin = 2;

 private:
  int state_ = kWaiting;
  int progress_ = 0;
  bool stopped_ = false;
  QString error_text_;
  QString waiting_text_;
};

// A list separator row with a section title.
class TaskSectionHeader : public ListItem {
  Q_OBJECT

 public:
  // `theme` (not owned; outlives the header) gives its font and background.
  explicit TaskSectionHeader(BrindleThemeProvider& theme);
  ~TaskSectionHeader() override;

  void SetText(const QString& text);
  QString text() const;

  QSize sizeHint() const override { return QSize(0, 23); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  BrindleThemeProvider& theme_;
  QLabel* label_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(TaskSectionHeader);
};

// One task tile, 150 x 164: the thumbnail area with a dark caption strip,
// the status area and the photo's name. A failed upload offers 重试 and
// 清除; the hovered tile holds the page's one cancel strip. The summary of
// an album export's failed downloads shows one of its photos, how many
// failed in a dark strip over the picture's top, the reason in the status
// area and the album's name, with 重试 and 清除 for them all.
//
// A view of its task's record: made from it whenever the list needs the
// tile, shown again from it after each change, and dropped at any time.
// Cheap to make: the whole look (thumbnail, status area, name) is drawn in
// PaintTile, and the list paints the tile without showing its widget; only
// the hot tile is shown, holding the cancel strip. A failed upload's 重试
// and 清除 are buttons the keyboard and assistive tools reach, so such a
// tile keeps its widget shown (ListItem::SetKeepsWidgetShown). A progress
// change only stores the percent; the model repaints dirty tiles a few times
// a second. The thumbnail is asked for when the tile comes near the visible
// part (AskThumbnail) and painted from the thumbnail cache, on a dense screen
// its sharper picture once there is one (TaskListData::PeekPicture): the
// tile keeps no copy.
class TaskViewItem : public ListItem, public ButtonListener {
  Q_OBJECT

 public:
  static constexpr int kWidth = kTaskTileStyle.width;
  static constexpr int kHeight = kTaskTileStyle.height;

  // `theme` and `model` (may be null in tests) must outlive the tile; the
  // cancel strip belongs to the page. Made with its list as `parent`, the
  // tile is never a window of its own on the way in.
  TaskViewItem(BrindleThemeProvider& theme, TaskListData* model, const TaskRecord& record,
               bool upload, ButtonStripView* cancel_strip, QWidget* parent = nullptr);
  ~TaskViewItem() override;

  const UniqueID& task_id() const { return task_id_; }
  const UniqueID& photo_id() const { return photo_id_; }
  bool is_upload() const { return upload_; }

  // Shows the record (of this tile's task): its state, percent, error,
  // name and, for a failed upload, 重试 and 清除.
  void ShowRecord(const TaskRecord& record);
  int GetState() const { return status_.state(); }
  // Stores the percent (clamped to 0..100); the caller repaints.
  void StoreProgress(int percent);
  int progress() const { return status_.progress(); }
  // What the status area says in words: "等待..." or why the task failed.
  QString status_text() const { return status_.text(); }
  QString name() const { return name_; }
  // Whether the tile sums up an album export's failed downloads, and what
  // it says over its picture (how many failed; empty unless it failed).
  bool is_summary() const { return summary_; }
  QString summary_text() const { return summary_text_; }
  bool HasActionButtons() const { return action_strip_ != nullptr; }
  // Whether the cancel strip sits on this tile.
  bool HoldsCancelStrip() const;
  // Repaints the status area (after stored progress).
  void RepaintProgress();
  // Asks the model for the photo's thumbnail (nothing when the cache holds
  // it): when the list makes the tile near the visible part, at each showing
  // of its widget, and at its first paint when neither came before.
  void AskThumbnail();

  // The thumbnail area of a tile of `size`, and the part of the thumbnail
  // drawn into it (its largest centred square).
  static QRect ThumbnailArea(const QSize& size);
  static QRect ThumbnailCrop(const QSize& thumbnail);

  // Whether a hot tile in `state` at `progress` offers the cancel button
  // (a failed download does: that is how it is cleared).
  static bool OffersCancel(bool hot, int state, int progress, bool upload);

  const TaskStatusView& status_view() const { return status_; }
  // Where the status area and the name are painted in a tile of `size`.
  static QRect StatusBounds(const QSize& size);
  static QRect NameBounds(const QSize& size);
  BitmapButton* retry_button() const { return retry_; }
  BitmapButton* clear_button() const { return clear_; }

  QSize sizeHint() const override { return QSize(kWidth, kHeight); }
  void PaintTile(QPainter* painter) override;

  // ButtonListener.
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void OnHotChanged(bool hot) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  void ShowActionButtons(bool show);
  // Takes the page's cancel strip off this tile (when it is here).
  void DropCancelStrip();

  BrindleThemeProvider& theme_;
  TaskListData* model_;
  UniqueID task_id_;
  UniqueID photo_id_;
  bool upload_;
  QPointer<ButtonStripView> cancel_strip_;
  TaskStatusView status_;
  QString name_;
  bool summary_ = false;
  QString summary_text_;
  // The name as painted, elided to `elided_width_` (-1: none yet).
  QString elided_name_;
  int elided_width_ = -1;
  ButtonStripView* action_strip_ = nullptr;
  BitmapButton* retry_ = nullptr;
  BitmapButton* clear_ = nullptr;
  bool thumbnail_asked_ = false;

  DISALLOW_COPY_AND_ASSIGN(TaskViewItem);
};

#endif  // BRINDLE_GUI_TASKS_TASK_VIEW_ITEM_H_

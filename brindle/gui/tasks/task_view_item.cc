#include "brindle/gui/tasks/task_view_item.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>

#include "base/logging.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/frame/page_parts.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/photo_paint.h"
#include "brindle/gui/tasks/task_list_data.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

// The font of the percentage: 宋体 9 points, not bold.
const QFont& PercentFont(BrindleThemeProvider& theme) { return theme.GetSimSunFont(); }
// The font of the texts.
const QFont& TextFont(BrindleThemeProvider& theme) { return theme.GetDefaultFont(); }

// A theme image ready for drawing: converted once (a theme image loaded as
// plain ARGB would be converted at every drawing).
// The 1x size of a theme image (empty when there is none).
QSize ThemeImageSize(BrindleThemeProvider& theme, const ThemeImage& image) {
  return theme.GetImage(image)->size();
}

// Tiles a theme image over `rect`.
void TileImage(BrindleThemeProvider& theme, QPainter* painter, const ThemeImage& image,
               const QRect& rect) {
  TileThemeImage(theme, painter, rect, image);
}

void DrawPlainText(BrindleThemeProvider& theme, QPainter* painter, const QRect& rect, int flags,
                   const QString& text, QRgb color) {
  painter->setFont(TextFont(theme));
  painter->setPen(QColor::fromRgba(color));
  PaintText(painter, rect, flags | Qt::TextSingleLine, text);
}

}  // namespace

// --- TaskStatusView ---

TaskStatusView::TaskStatusView() {}

TaskStatusView::~TaskStatusView() {}

void TaskStatusView::SetState(int state) {
  if (state < kWaiting || state > kError) {
    CHECK(false);
    return;
  }
  state_ = state;
}

void TaskStatusView::SetProgress(int percent) { progress_ = std::clamp(percent, 0, 100); }

void TaskStatusView::SetErrorText(const QString& text) { error_text_ = text; }

QString TaskStatusView::text() const {
  switch (state_) {
    case kWaiting:
      if (stopped_) return UiText(IDS_TASK_STOPPED);
      // A waiting task may say why it waits (its album refused).
      return waiting_text_.isEmpty() ? UiText(IDS_TASK_WAITING) : waiting_text_;
    case kError: return error_text_;
    default: return QString();
  }
}

// static
int TaskStatusView::ProgressBarWidth(int percent, int width) {
  return std::clamp(percent, 0, 100) * std::max(width, 0) / 100;
}

// static
QRect TaskStatusView::ErrorLabelBounds(const QSize& view, int icon_width, const QSize& label) {
  const int x = icon_width > 0 ? icon_width + 10 : 5;
  const int width = std::max(0, std::min(view.width() - x - 5, label.width()));
  return QRect(x, (view.height() - label.height()) / 2, width, label.height());
}

// static
QRect TaskStatusView::PercentBox(const QRect& bounds, int text_width, int text_height) {
  // A text as wide as the box or wider keeps a margin for its last glyph's
  // ink, which may reach past its advance: "100%" stays on the photo.
  const int width = std::max(kPercentBoxWidth, text_width + kPercentInkMargin);
  // Above the bar, never over its white track: a face taller than the room
  // above the bar reaches up into the dark strip instead.
  const int bottom = bounds.y() + bounds.height() - kTaskTileStyle.progress_height;
  return QRect(bounds.x() + bounds.width() - width, std::min(bounds.top(), bottom - text_height),
               width, text_height);
}

void TaskStatusView::Paint(BrindleThemeProvider& theme, QPainter* painter,
                           const QRect& bounds) const {
  if (state_ == kWaiting) {
    DrawPlainText(theme, painter, bounds, Qt::AlignCenter, text(), kTaskWaitingTextColor);
  } else if (state_ == kError) {
    const QSize icon = ThemeImageSize(theme, kTaskErrorIcon);
    if (!icon.isEmpty())
      DrawThemePixmap(
          theme, painter,
          QPoint(bounds.left() + 5, bounds.top() + (bounds.height() - icon.height()) / 2),
          kTaskErrorIcon);
    const QFontMetrics metrics(TextFont(theme));
    const QRect label =
        ErrorLabelBounds(bounds.size(), icon.isNull() ? 0 : icon.width(),
                         QSize(metrics.horizontalAdvance(error_text_), metrics.height()));
    DrawPlainText(theme, painter, label.translated(bounds.topLeft()),
                  Qt::AlignLeft | Qt::AlignVCenter, error_text_, kTaskErrorTextColor);
  } else {
    const int bar_height = kTaskTileStyle.progress_height;
    const int bar_top = bounds.y() + bounds.height() - bar_height;
    painter->fillRect(QRect(bounds.left(), bar_top, bounds.width(), bar_height),
                      QColor::fromRgba(kTaskProgressTrackColor));
    painter->fillRect(
        QRect(bounds.left(), bar_top, ProgressBarWidth(progress_, bounds.width()), bar_height),
        QColor::fromRgba(kTaskProgressColor));
    const QFont& font = PercentFont(theme);
    painter->setFont(font);
    painter->setPen(QColor::fromRgba(kTaskProgressColor));
    const QString percent = QString::number(progress_) + QLatin1Char('%');
    const QFontMetrics metrics(font);
    PaintText(painter, PercentBox(bounds, metrics.horizontalAdvance(percent), metrics.height()),
              Qt::AlignLeft | Qt::AlignTop, percent);
  }
}

// --- TaskSectionHeader ---

TaskSectionHeader::TaskSectionHeader(BrindleThemeProvider& theme) : theme_(theme) {}

TaskSectionHeader::~TaskSectionHeader() {}

void TaskSectionHeader::SetText(const QString& text) {
  if (!label_) {
    label_ = NewPlainLabel(theme_, this, QString(), kPageHeaderTextColor);
  }
  label_->setText(text);
  label_->adjustSize();
  update();
}

QString TaskSectionHeader::text() const { return label_ ? label_->text() : QString(); }

void TaskSectionHeader::resizeEvent(QResizeEvent* event) {
  ListItem::resizeEvent(event);
  if (!label_) return;
  const QSize preferred = label_->sizeHint();
  label_->setGeometry(kTaskTileStyle.section_label_x, (height() - preferred.height()) / 2,
                      preferred.width(), preferred.height());
}

void TaskSectionHeader::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  TileImage(theme_, &painter, kTaskSectionHeader, rect());
}

// --- TaskViewItem ---

TaskViewItem::TaskViewItem(BrindleThemeProvider& theme, TaskListData* model,
                           const TaskRecord& record, bool upload, ButtonStripView* cancel_strip,
                           QWidget* parent)
    : ListItem(parent),
      theme_(theme),
      model_(model),
      task_id_(record.task_id),
      photo_id_(record.photo_id),
      upload_(upload),
      cancel_strip_(cancel_strip) {
  ShowRecord(record);
}

TaskViewItem::~TaskViewItem() {
  // The cancel strip belongs to the page: take it off before the children go.
  DropCancelStrip();
}

void TaskViewItem::DropCancelStrip() {
  if (!HoldsCancelStrip()) return;
  cancel_strip_->hide();
  cancel_strip_->setParent(nullptr);
}

// static
bool TaskViewItem::OffersCancel(bool hot, int state, int progress, bool upload) {
  if (!hot) return false;
  // A failed upload has its own buttons; a failed download is cleared
  // with the cancel button.
  if (state == TaskStatusView::kError) return !upload;
  return progress < 100;
}

bool TaskViewItem::HoldsCancelStrip() const {
  return cancel_strip_ && cancel_strip_->parentWidget() == this;
}

void TaskViewItem::ShowRecord(const TaskRecord& record) {
  if (!CHECKED(record.task_id == task_id_)) return;
  const QString name = QString::fromStdWString(record.name);
  if (name != name_) {
    name_ = name;
    elided_width_ = -1;
  }
  const bool retry = record.OffersRetry(upload_);
  summary_ = record.summary;
  summary_text_ = record.SummaryText();
  status_.SetErrorText(record.ErrorText(upload_));
  status_.SetWaitingText(record.WaitingText(upload_));
  status_.SetState(record.status);
  status_.SetProgress(record.percent);
  ShowActionButtons(retry);
  if (!OffersCancel(IsHot(), status_.state(), status_.progress(), upload_)) DropCancelStrip();
  UpdateTile();
}

void TaskViewItem::StoreProgress(int percent) { status_.SetProgress(percent); }

void TaskViewItem::RepaintProgress() { UpdateTile(StatusBounds(size())); }

// static
QRect TaskViewItem::StatusBounds(const QSize& size) {
  const TaskTileStyle& s = kTaskTileStyle;
  return QRect(s.inset, size.height() - s.name_height - s.status_height, size.width() - 2 * s.inset,
               s.status_height);
}

// static
QRect TaskViewItem::NameBounds(const QSize& size) {
  const TaskTileStyle& s = kTaskTileStyle;
  return QRect(s.inset, size.height() - s.name_height, size.width() - 2 * s.inset, s.name_height);
}

void TaskViewItem::ShowActionButtons(bool show) {
  if (show == (action_strip_ != nullptr)) return;
  if (!show) {
    action_strip_->hide();
    action_strip_->deleteLater();
    action_strip_ = nullptr;
    retry_ = nullptr;
    clear_ = nullptr;
    SetKeepsWidgetShown(false);
    return;
  }
  DropCancelStrip();
  action_strip_ = new ButtonStripView(this);
  auto make_button = [this](UiTextId text, const ThemeImage& icon) {
    BitmapButton* button = new BitmapButton(theme_, this, kTaskActionButton);
    button->SetText(UiText(text));
    button->SetTextColor(kTaskActionTextColor);
    button->SetIcon(icon);
    button->SetDefaultSize(QSize(50, 24), true);
    return button;
  };
  retry_ = make_button(IDS_TASK_RETRY, kTaskRetryIcon);
  clear_ = make_button(IDS_TASK_CLEAR, kTaskClearIcon);
  action_strip_->AddButton(retry_);
  action_strip_->AddButton(clear_);
  action_strip_->show();
  Layout();
  // The buttons take the focus: the tile is a widget, not a painting.
  SetKeepsWidgetShown(true);
}

void TaskViewItem::ButtonPressed(QAbstractButton* sender) {
  if (!model_ || (sender != retry_ && sender != clear_)) return;
  // Both commands delete the pressed button (and 清除 the tile): they run
  // after the button's own handler, and not at all once the tile is gone.
  TaskListData* model = model_;
  const UniqueID task_id = task_id_;
  const bool retry = sender == retry_;
  const bool summary = summary_;
  QMetaObject::invokeMethod(
      this,
      [model, task_id, retry, summary] {
        if (summary && retry) {
          model->RetryExportSummary(task_id);
        } else if (summary) {
          model->ClearExportSummary(task_id);
        } else if (retry) {
          model->RetryUpload(task_id);
        } else {
          model->ClearUpload(task_id);
        }
      },
      Qt::QueuedConnection);
}

void TaskViewItem::OnHotChanged(bool hot) {
  if (cancel_strip_ && OffersCancel(hot, status_.state(), status_.progress(), upload_) &&
      !action_strip_) {
    // Re-parenting takes the strip from the tile that had it.
    cancel_strip_->setParent(this);
    Layout();
    cancel_strip_->show();
    cancel_strip_->raise();
  } else {
    DropCancelStrip();
  }
  UpdateTile();
}

void TaskViewItem::showEvent(QShowEvent* event) {
  ListItem::showEvent(event);
  AskThumbnail();
}

void TaskViewItem::AskThumbnail() {
  // Asked again at each showing: a thumbnail the cache dropped meanwhile
  // comes again, and a held one stays among the recently used.
  thumbnail_asked_ = true;
  if (model_) model_->AskThumbnail(photo_id_);
}

void TaskViewItem::resizeEvent(QResizeEvent* event) {
  ListItem::resizeEvent(event);
  Layout();
}

void TaskViewItem::Layout() {
  const int w = width();
  const int h = height();
  if (action_strip_) {
    const QSize preferred = action_strip_->sizeHint();
    action_strip_->setGeometry((w - preferred.width()) / 2, (h - preferred.height()) / 2,
                               preferred.width(), preferred.height());
  } else if (HoldsCancelStrip()) {
    const TaskTileStyle& s = kTaskTileStyle;
    cancel_strip_->setGeometry(s.inset, h - s.name_height - s.cancel_strip_height, w - 2 * s.inset,
                               s.cancel_strip_height);
  }
}

// static
QRect TaskViewItem::ThumbnailArea(const QSize& size) {
  const TaskTileStyle& s = kTaskTileStyle;
  return QRect(s.inset, s.inset, size.width() - 2 * s.inset,
               size.height() - s.inset - s.name_height);
}

// static
QRect TaskViewItem::ThumbnailCrop(const QSize& thumbnail) {
  const int side = std::min(thumbnail.width(), thumbnail.height());
  if (side <= 0) return QRect();
  return QRect((thumbnail.width() - side) / 2, (thumbnail.height() - side) / 2, side, side);
}

void TaskViewItem::PaintTile(QPainter* painter) {
  // A tile made while its list was hidden asks once it is painted.
  if (!thumbnail_asked_) AskThumbnail();
  const QRect area = ThumbnailArea(size());
  if (model_) {
    // Read from the cache for this painting only: on a dense screen a
    // picture made for the area's device pixels once there is one.
    const QImage picture = model_->PeekPicture(photo_id_, DevicePixels(painter, area.size()));
    DrawPhoto(painter, picture, ThumbnailCrop(picture.size()), area);
  }
  const TaskTileStyle& s = kTaskTileStyle;
  painter->fillRect(QRect(area.left(), area.y() + area.height() - s.caption_strip_height,
                          area.width(), s.caption_strip_height),
                    QColor::fromRgba(kTaskCaptionStripColor));
  if (action_strip_) {
    // 重试 and 清除 lie on the picture: a dark band under them keeps their
    // text readable over a bright photo.
    const QRect band(area.left(), action_strip_->y() - s.inset / 2, area.width(),
                     action_strip_->height() + s.inset);
    painter->fillRect(band & area, QColor::fromRgba(kTaskCaptionStripColor));
  }
  if (!summary_text_.isEmpty()) {
    // How many of the album's photos failed, over the picture's top.
    const QRect strip(area.left(), area.top(), area.width(), s.caption_strip_height);
    painter->fillRect(strip, QColor::fromRgba(kTaskCaptionStripColor));
    DrawPlainText(theme_, painter, strip.adjusted(5, 0, -5, 0), Qt::AlignCenter, summary_text_,
                  kTaskErrorTextColor);
  }
  // The frame around the thumbnail's area, its shadow short of the name.
  const int frame_margin = s.inset - s.frame_offset;
  PaintNinePart(theme_, painter, kPhotoItemFrame,
                area.adjusted(-frame_margin, -frame_margin, frame_margin, frame_margin));
  // Waiting while the queues are stopped reads "stopped".
  status_.SetStopped(model_ && !model_->running());
  status_.Paint(theme_, painter, StatusBounds(size()));
  // Elided once per name and width: a page of tiles repaints at each
  // scroll step.
  const QRect name_bounds = NameBounds(size());
  if (elided_width_ != name_bounds.width()) {
    elided_name_ =
        QFontMetrics(TextFont(theme_)).elidedText(name_, Qt::ElideRight, name_bounds.width());
    elided_width_ = name_bounds.width();
  }
  DrawPlainText(theme_, painter, name_bounds, Qt::AlignLeft | Qt::AlignVCenter, elided_name_,
                kTaskNameColor);
}

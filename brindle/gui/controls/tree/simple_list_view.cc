/*
 * Draws a list of equally high rows, each with an optional icon and one line of text, inside a
 * scroll view with only a vertical bar. SimpleListView owns the rows and turns mouse positions
 * into row indexes; SimpleListModel holds what they share, such as the font, the images, the
 * selected rows and the hot row. Changes to the rows end in Relayout, which resizes the list and
 * keeps its scroll position. While updates are disabled, layouts and repaints are only noted, and
 * they are made up for when updates are enabled again.
 */
#include "brindle/gui/controls/tree/simple_list_view.h"

#include <algorithm>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/control_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"

// --- SimpleListRow -----------------------------------------------------------------

SimpleListRow::SimpleListRow(SimpleListModel* model)
    : row_height_(model->GetRowHeight()), model_(model) {}

SimpleListRow::~SimpleListRow() {}

// A height of -1 marks a text not yet measured, so repeated calls, such as one from each Paint,
// cost nothing.
void SimpleListRow::MeasureText() {
  if (text_height_ != -1) return;
  if (text_.isEmpty()) {
    text_width_ = 0;
    text_height_ = 0;
    return;
  }
  QFontMetrics metrics(model_->GetFont());
  text_width_ = metrics.horizontalAdvance(text_);
  text_height_ = metrics.height();
}

void SimpleListRow::SetText(const QString& text) {
  text_ = text;
  text_height_ = -1;
  MeasureText();
  // Marked first, because Invalidate acts only on what has been marked.
  model_->MarkRepaint();
  model_->Invalidate();
}

void SimpleListRow::SetSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  if (selected)
    model_->AddSelected(this);
  else
    model_->RemoveSelected(this);
}

void SimpleListRow::Paint(QPainter* canvas, const QRect& rect) {
  // Selection wins over hovering: a row that is both gets the selected background.
  if (selected_)
    canvas->fillRect(rect, QColor::fromRgba(kListSelectedBackground));
  else if (hot_)
    canvas->fillRect(rect, QColor::fromRgba(kListHotBackground));

  int x = rect.x() + 2;
  if (icon_id_ != 0) {
    const QImage image = model_->GetImage(icon_id_);
    if (!image.isNull()) {
      // The icon is centred in the row's height: one of 16 pixels in a row of 20 starts 2 pixels
      // down.
      DrawThemeImage(model_->theme(), canvas,
                     QPoint(x, rect.y() + (row_height_ - image.height()) / 2), image);
      x += image.width();
    }
  }
  if (!text_.isEmpty()) {
    MeasureText();
    x += 2;
    // The text gets its own width or the room left, whichever is smaller. In a row 100 wide with a
    // 16 pixel icon it starts at 20, so a text of 120 is cut to 80 and one of 50 keeps its 50.
    const int width = std::min(std::max(rect.x() + rect.width() - x, 0), text_width_);
    if (width <= 0) return;
    canvas->setFont(model_->GetFont());
    canvas->setPen(QColor::fromRgba(kListTextColor));
    PaintElidedText(canvas,
                    QRect(x, rect.y() + (row_height_ - text_height_) / 2, width, text_height_),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
  }
}

// --- SimpleListModel ---------------------------------------------------------------

SimpleListModel::SimpleListModel(BrindleThemeProvider& theme, SimpleListView* view)
    : theme_(theme), font_(theme.GetSimSunFont()), view_(view) {}

SimpleListModel::~SimpleListModel() {}

SimpleListRow* SimpleListModel::CreateRow() { return new SimpleListRow(this); }

// The model's own images come before the theme's. An id found in neither gives a null image, for
// which Paint draws nothing and reserves no room.
QImage SimpleListModel::GetImage(int id) {
  auto it = images_.find(id);
  if (it != images_.end()) return it->second;
  if (BrindleThemeProvider::HasImage(id)) {
    const QImage* image = theme_.GetBitmapNamed(id);
    if (image) return *image;
  }
  return QImage();
}

// The selection and the hot row are plain pointers, so this has to run before a row is destroyed.
void SimpleListModel::ForgetRow(SimpleListRow* row) {
  selected_.erase(row);
  if (hot_row_ == row) hot_row_ = nullptr;
}

void SimpleListModel::Invalidate() {
  if (!view_) return;
  if (needs_layout_) view_->Relayout();
  if (needs_repaint_) view_->Repaint();
}

// --- SimpleListView ----------------------------------------------------------------

SimpleListView::SimpleListView(BrindleThemeProvider& theme, SimpleListScrollView* scroll_view)
    : ScrollContentsView(nullptr), list_scroll_view_(scroll_view) {
  // Without tracking, Qt sends move events only while a button is held, and no row would become
  // hot on hovering.
  setMouseTracking(true);
  // Made before SetContents and SetBounds, whose layout can ask GetPreferredSize, which needs the
  // model's row height.
  model_ = std::make_unique<SimpleListModel>(theme, this);
  if (scroll_view) scroll_view->SetContents(this);
  SetBounds(kSimpleListStyle.initial_bounds);
}

SimpleListView::~SimpleListView() {
  for (auto& row : rows_) model_->ForgetRow(row.get());
  rows_.clear();
}

QSize SimpleListView::GetPreferredSize() const {
  // The rows set only the height: 12 rows of 20 pixels ask for 240. The width asked for is the one
  // the list already has.
  return QSize(width(), row_count() * model_->GetRowHeight());
}

int SimpleListView::GetRowIndexAt(int y) const {
  const int row_height = model_->GetRowHeight();
  // A negative y is refused before the division, which rounds towards zero and would turn -5 into
  // row 0. With rows of 20, y = 45 gives row 2, or -1 if there are only two rows.
  if (y < 0 || row_height <= 0) return -1;
  const int index = y / row_height;
  return index < row_count() ? index : -1;
}

// An index outside the present rows, such as -1 or the row count, appends. Each call lays the list
// out, so a long series is best put between SetUpdatesEnabled(false) and SetUpdatesEnabled(true).
int SimpleListView::InsertRow(int index, const QString& text, int icon_id) {
  std::unique_ptr<SimpleListRow> row(model_->CreateRow());
  row->SetIconId(icon_id);
  row->SetText(text);
  int at;
  if (index >= 0 && index < row_count()) {
    rows_.insert(rows_.begin() + index, std::move(row));
    at = index;
  } else {
    rows_.push_back(std::move(row));
    at = row_count() - 1;
  }
  Relayout();
  return at;
}

void SimpleListView::Clear() {
  for (auto& row : rows_) {
    row->SetSelected(false);
    model_->ForgetRow(row.get());
  }
  rows_.clear();
  Relayout();
}

// The calls are not counted: a single true ends the pause however many times false was passed.
void SimpleListView::SetUpdatesEnabled(bool enabled) {
  if (enabled == updates_enabled_) return;
  updates_enabled_ = enabled;
  if (!enabled) return;
  if (pending_layout_) {
    pending_layout_ = false;
    Relayout();
  }
  if (pending_repaint_) {
    pending_repaint_ = false;
    update();
  }
}

void SimpleListView::Relayout() {
  if (!updates_enabled_) {
    pending_layout_ = true;
    pending_repaint_ = true;
    return;
  }
  ++layout_count_;
  ExtensiveScrollBar* bar = list_scroll_view_ ? list_scroll_view_->vertical_scroll_bar() : nullptr;
  const bool bar_shown = bar && list_scroll_view_->IsVerticalScrollBarShown();
  // Read before SetBounds, which puts the list back at its top; the position is then given back to
  // the bar if it is still shown.
  const int position = bar_shown ? bar->GetPosition() : 0;
  SetBounds(QRect(QPoint(0, 0), GetPreferredSize()));
  if (bar && list_scroll_view_->IsVerticalScrollBarShown()) bar->ScrollToPosition(position);
  if (list_scroll_view_) {
    // Comes last so that the bars are chosen for the new height and an offset beyond the end of a
    // shortened list is pulled back.
    list_scroll_view_->Layout();
    list_scroll_view_->update();
  }
  update();
}

void SimpleListView::Repaint() {
  if (updates_enabled_)
    update();
  else
    pending_repaint_ = true;
}

void SimpleListView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  const int index = GetRowIndexAt(event->position().toPoint().y());
  if (index < 0) return;
  SimpleListRow* row = rows_[index].get();
  // A click on a selected row changes nothing, so the rest of the selection stays too.
  if (row->selected()) return;
  // A copy, because deselecting a row changes the model's set while the loop runs.
  std::set<SimpleListRow*> selected = model_->selected_rows();
  for (SimpleListRow* other : selected) other->SetSelected(false);
  row->SetSelected(true);
  Repaint();
}

void SimpleListView::mouseMoveEvent(QMouseEvent* event) {
  const int index = GetRowIndexAt(event->position().toPoint().y());
  if (index < 0) return;
  SimpleListRow* row = rows_[index].get();
  if (row == model_->hot_row()) return;
  if (model_->hot_row()) model_->hot_row()->set_hot(false);
  row->set_hot(true);
  model_->set_hot_row(row);
  Repaint();
}

void SimpleListView::leaveEvent(QEvent* event) {
  if (model_->hot_row()) {
    model_->hot_row()->set_hot(false);
    model_->set_hot_row(nullptr);
    Repaint();
  }
  ScrollContentsView::leaveEvent(event);
}

void SimpleListView::paintEvent(QPaintEvent* event) {
  const QRect area = event->rect();
  const int row_height = model_->GetRowHeight();
  if (row_height <= 0 || area.isEmpty()) return;
  QPainter canvas(this);
  // Only rows touching the area are drawn. For an area from y = 45 to 75 and rows of 20, it starts
  // with row 2 at y = 40, draws row 3 at 60 and stops at 80.
  int index = std::max(area.y() / row_height, 0);
  int top = index * row_height;
  const int area_bottom = area.y() + area.height();
  // Rows span the list from its left edge, so that a partial repaint draws
  // them where a full one does.
  for (; index < row_count() && top < area_bottom; ++index, top += row_height)
    rows_[index]->Paint(&canvas, QRect(0, top, width(), row_height));
}

// --- SimpleListScrollView ----------------------------------------------------------

SimpleListScrollView::SimpleListScrollView(BrindleThemeProvider& theme, QWidget* parent)
    : ExtensiveScrollView(new ExtensiveScrollBar(theme, true), new ExtensiveScrollBar(theme, false),
                          nullptr, parent),
      list_view_(nullptr) {
  vertical_scroll_bar()->SetSkin(kSlimScrollSkin);
  // There is no sideways scrolling; a text too long for its row is shortened by Paint.
  SetScrollBarsAllowed(false, true);
  // The list attaches itself through SetContents in its constructor, so its parent, the viewport,
  // deletes it.
  list_view_ = new SimpleListView(theme, this);
}

SimpleListScrollView::~SimpleListScrollView() {}

void SimpleListScrollView::SetScrollBarImages(const ScrollSkin& skin) {
  vertical_scroll_bar()->SetSkin(skin);
  // Another skin may change the bar's thickness, and with it the room left for the list.
  Layout();
}

void SimpleListScrollView::SetUpdatesEnabled(bool enabled) {
  list_view_->SetUpdatesEnabled(enabled);
}

void SimpleListScrollView::AddRow(const QString& text, int icon_id) {
  // An index of -1 is never that of a row, so InsertRow appends.
  list_view_->InsertRow(-1, text, icon_id);
}

void SimpleListScrollView::Clear() { list_view_->Clear(); }

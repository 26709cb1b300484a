/*
 * Two containers that place child widgets in rows without a Qt layout. Neither keeps its own list:
 * both read the widget's children each time they measure or place, so the order of adding is the
 * order on screen and a hidden child takes no room. Adding a child only announces a new size hint;
 * the children are placed when a resize event arrives.
 */
#include "brindle/gui/controls/row_views.h"

#include <algorithm>
#include <vector>

#include <QLabel>
#include <QPalette>

#include "brindle/gui/plain_tool_tip.h"
#include "brindle/gui/themes/theme_colors.h"

namespace {

const int kGap = 4;
const int kRowStart = 22;
// heightForWidth() in the header returns this height as a literal 38, so the two must change
// together.
const int kRowHeight = 38;

// The direct child widgets in the order they were added.
std::vector<QWidget*> ChildViews(const QWidget* parent) {
  std::vector<QWidget*> views;
  for (QObject* child : parent->children()) {
    QWidget* widget = qobject_cast<QWidget*>(child);
    // isHidden() rather than a visibility test, so children count even before the row itself is on
    // screen.
    if (widget && !widget->isWindow() && !widget->isHidden()) views.push_back(widget);
  }
  return views;
}

// A grey plain-text label of `parent`, at its preferred size and shown.
QLabel* MakeRowLabel(const QString& text, QWidget* parent) {
  QLabel* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(kMessageRowLabelColor));
  label->setPalette(palette);
  // WrappingRowView places children by their current size and never resizes them, so the label
  // must get its size here.
  label->resize(label->sizeHint());
  label->show();
  return label;
}

}  // namespace

WrappingRowView::WrappingRowView(QWidget* parent) : QWidget(parent) {}

WrappingRowView::~WrappingRowView() {}

QLabel* WrappingRowView::AddLabel(const QString& text) {
  QLabel* label = MakeRowLabel(text, this);
  updateGeometry();
  return label;
}

void WrappingRowView::AddView(QWidget* view) {
  view->setParent(this);
  // setParent() hides a widget, and ChildViews() skips hidden ones.
  view->show();
  updateGeometry();
}

// Measuring and placing share one line-breaking loop, so the height reported fits the lines drawn.
// With width 100, no margins and children 40, 40 and 30 wide, the first line reaches 84; the third
// child would make it 118 and starts a new line. Lines have no gap between them.
int WrappingRowView::LayoutLines(int width, bool apply) const {
  const QMargins m = contentsMargins();
  const std::vector<QWidget*> views = ChildViews(this);
  if (views.empty()) return 0;
  int y = m.top();
  size_t i = 0;
  while (i < views.size()) {
    // Take children while the line stays below the width; at least one.
    size_t end = i;
    int line_width = m.left() + m.right();
    int line_height = 0;
    while (end < views.size()) {
      const int w = views[end]->width();
      const int next = line_width + (end > i ? kGap : 0) + w;
      // A line that would exactly reach the width wraps too. The first child is always taken,
      // without which a child wider than the view would loop forever.
      if (end > i && next >= width) break;
      line_width = next;
      line_height = std::max(line_height, views[end]->height());
      ++end;
    }
    if (apply) {
      int x = m.left();
      for (size_t k = i; k < end; ++k) {
        QWidget* v = views[k];
        v->move(x, y + (line_height - v->height()) / 2);
        x += v->width() + kGap;
      }
    }
    y += line_height;
    i = end;
  }
  return y - m.top();
}

int WrappingRowView::GetHeightForWidth(int width) const {
  const int lines = LayoutLines(width, false);
  if (!lines) return 0;
  const QMargins m = contentsMargins();
  return lines + m.top() + m.bottom();
}

QSize WrappingRowView::sizeHint() const {
  const QMargins m = contentsMargins();
  int width = m.left() + m.right();
  int height = 0;
  for (QWidget* v : ChildViews(this)) {
    // The gap after the last child matters: two 40 wide children give 88, while their line takes
    // 84. A hint of 84 would make LayoutLines() wrap them.
    width += v->width() + kGap;
    height = std::max(height, v->height());
  }
  return QSize(width, height);
}

void WrappingRowView::resizeEvent(QResizeEvent*) { LayoutLines(width(), true); }

PaddedRowView::PaddedRowView(int mode, QWidget* parent) : QWidget(parent), mode_(mode) {}

PaddedRowView::~PaddedRowView() {}

void PaddedRowView::AddItem(QWidget* view) {
  view->setParent(this);
  view->show();
  updateGeometry();
}

QLabel* PaddedRowView::AddLabel(const QString& text) {
  QLabel* label = MakeRowLabel(text, this);
  updateGeometry();
  return label;
}

void PaddedRowView::SetTooltip(const QString& text) {
  tooltip_ = text;
  SetPlainToolTip(this, text);
}

int PaddedRowView::GetContentWidth() const {
  int width = kRowStart;
  for (QWidget* v : ChildViews(this)) width += v->sizeHint().width() + kGap;
  return width;
}

QSize PaddedRowView::sizeHint() const { return QSize(GetContentWidth(), kRowHeight); }

void PaddedRowView::resizeEvent(QResizeEvent*) { Layout(); }

void PaddedRowView::Layout() {
  const std::vector<QWidget*> views = ChildViews(this);
  const int content_width = GetContentWidth();
  auto place = [this](QWidget* v, int x, int w) {
    const int h = v->sizeHint().height();
    v->setGeometry(x, (height() - h) / 2, std::max(w, 0), h);
  };
  int x = kRowStart;
  if (width() >= content_width) {
    for (QWidget* v : views) {
      place(v, x, v->sizeHint().width());
      x += v->sizeHint().width() + kGap;
    }
    end_x_ = content_width;
    return;
  }
  // In a row 100 wide the child gets 74 and ends at x = 96.
  if (mode_ == 1 && views.size() == 1) {
    // Never narrower than nothing.
    place(views[0], kRowStart, width() - 26);
    end_x_ = width() + 3;
    return;
  }
  if ((mode_ == 2 || mode_ == 3) && views.size() >= 2) {
    // Children 50 and 30 wide need 110. In a row of 100 a label in first place shrinks to 50 - 10
    // - 4 = 36, and the second child ends at x = 92.
    const int shortfall = content_width - width();
    // The last text gives up the shortfall (a button after it keeps its
    // size), but its width stays at 0 or more.
    size_t cut = views.size() - 1;
    for (size_t i = views.size(); i-- > 0;) {
      // Link derives from QLabel, so links are found here too. Without any label the last child is
      // the one cut.
      if (qobject_cast<QLabel*>(views[i])) {
        cut = i;
        break;
      }
    }
    for (size_t i = 0; i < views.size(); ++i) {
      const int w = i == cut ? std::max(views[i]->sizeHint().width() - shortfall - kGap, 0)
                             : views[i]->sizeHint().width();
      place(views[i], x, w);
      end_x_ = x + w;
      x += w + kGap;
    }
    return;
  }
  // Other rows keep their children at their preferred sizes.
  for (QWidget* v : views) {
    place(v, x, v->sizeHint().width());
    x += v->sizeHint().width() + kGap;
  }
}

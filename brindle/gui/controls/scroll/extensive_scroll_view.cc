/*
 * Shows one contents view through a clipping viewport and moves it by giving it a negative
 * position, with two scroll bars and an optional corner beside it. ExtensiveScrollView::Layout
 * decides which bars are needed, places everything, clamps the offset and then updates the bars. A
 * scroll runs the other way: a bar calls ScrollToPosition, which moves the contents through
 * SetContentsOffset and SetBounds. The contents' own Layout may resize itself and call the scroll
 * view's Layout again, and its in_layout_ flag ends that recursion. Keys and wheel turns go to the
 * bars that are shown.
 */
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLayout>
#include <QWheelEvent>

#include "base/logging.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/themes/brindle_theme_provider.h"

// --- ScrollContentsView --------------------------------------------------------

ScrollContentsView::ScrollContentsView(QWidget* parent) : QWidget(parent) {
  // Views start without a size; the scroll view gives them one.
  setGeometry(0, 0, 0, 0);
}

ScrollContentsView::~ScrollContentsView() {}

// Unchanged bounds stop here, so the scroll view can set the same offset at the end of each layout
// without starting another one.
void ScrollContentsView::SetBounds(const QRect& bounds) {
  if (bounds == geometry()) return;
  setGeometry(bounds);
  Layout();
}

QSize ScrollContentsView::GetPreferredSize() const {
  return layout() ? layout()->sizeHint() : QSize(0, 0);
}

int ScrollContentsView::GetPageScrollIncrement(ExtensiveScrollView* scroll_view, bool is_horizontal,
                                               bool is_positive) {
  return 0;
}

int ScrollContentsView::GetLineScrollIncrement(ExtensiveScrollView* scroll_view, bool is_horizontal,
                                               bool is_positive) {
  return 0;
}

// Tells a scroll from a resize by comparing the bounds with those of the last call. The same size
// at another place is a scroll, whose bar position is saved; a new size is a resize, after which
// the saved position is restored.
void ScrollContentsView::Layout() {
  // The scroll view's Layout, called below, comes back here through Layout and SetBounds; without
  // this return the two would call each other again.
  if (in_layout_) return;
  const QRect bounds = geometry();
  bool restore_position = false;
  if (bounds.size() == last_bounds_.size()) {
    if (bounds.topLeft() != last_bounds_.topLeft()) {
      // A scroll: remember where it went.
      saved_vertical_position_ = scroll_view_ && scroll_view_->IsVerticalScrollBarShown()
                                     ? scroll_view_->vertical_scroll_bar()->GetPosition()
                                     : 0;
    }
  } else {
    restore_position = true;
  }
  // Recorded before the scroll at the end, so that a move made by it is compared with the new size
  // and counts as a scroll, not as another resize.
  last_bounds_ = bounds;

  if (scroll_view_) {
    const QSize preferred = GetPreferredSize();
    // Small contents are stretched to the scroll view less one pixel: in a 200x100 scroll view,
    // contents that prefer 50x300 become 199x300.
    const QSize size(std::max(preferred.width(), scroll_view_->width() - 1),
                     std::max(preferred.height(), scroll_view_->height() - 1));
    if (size != bounds.size()) {
      in_layout_ = true;
      setGeometry(QRect(QPoint(0, 0), size));
      // The scroll view may move the contents during its layout, so the new bounds are taken over
      // before that call.
      last_bounds_ = geometry();
      scroll_view_->Layout();
      in_layout_ = false;
    }
    if (restore_position && scroll_view_->IsVerticalScrollBarShown())
      scroll_view_->vertical_scroll_bar()->ScrollToPosition(saved_vertical_position_);
  }
}

// --- ScrollViewport ------------------------------------------------------------

ScrollViewport::ScrollViewport(ExtensiveScrollView* scroll_view)
    : QWidget(scroll_view), scroll_view_(scroll_view) {}

ScrollViewport::~ScrollViewport() {}

void ScrollViewport::ScrollRectToVisible(const QRect& rect) {
  ScrollContentsView* contents = scroll_view_->GetContents();
  if (!contents) return;
  // The contents' position is minus the scroll offset, so taking it away gives contents
  // coordinates: with the contents at y = -40, a rectangle at y = 10 in the viewport is at y = 50
  // in the contents.
  scroll_view_->ScrollContentsRegionToBeVisible(rect.translated(-contents->x(), -contents->y()));
}

// --- ExtensiveScrollView -------------------------------------------------------

const char ExtensiveScrollView::kViewClassName[] = "views/ExtensiveScrollView";

ExtensiveScrollView::ExtensiveScrollView(ExtensiveScrollBar* horizontal_scrollbar,
                                         ExtensiveScrollBar* vertical_scrollbar,
                                         QWidget* resize_corner, QWidget* parent)
    : QWidget(parent),
      horiz_sb_(horizontal_scrollbar),
      vert_sb_(vertical_scrollbar),
      resize_corner_(resize_corner) {
  CHECK(horizontal_scrollbar && vertical_scrollbar);
  // No size until the owner lays the view out.
  setGeometry(0, 0, 0, 0);
  // A missing bar would be used at the first layout: make a plain one in the
  // theme of the bar that was given (a provider of the view's own when
  // neither was).
  if (!horiz_sb_ && !vert_sb_) own_theme_ = std::make_unique<BrindleThemeProvider>();
  if (!horiz_sb_ || !vert_sb_) {
    BrindleThemeProvider& theme = horiz_sb_  ? horiz_sb_->theme()
                                  : vert_sb_ ? vert_sb_->theme()
                                             : *own_theme_;
    if (!horiz_sb_) horiz_sb_ = new ExtensiveScrollBar(theme, true);
    if (!vert_sb_) vert_sb_ = new ExtensiveScrollBar(theme, false);
  }
  viewport_ = new ScrollViewport(this);
  horiz_sb_->setParent(this);
  vert_sb_->setParent(this);
  // Hidden explicitly, because the IsShown methods read this flag and Layout has not yet decided
  // which bars are needed.
  SetShown(horiz_sb_, false);
  SetShown(vert_sb_, false);
  if (resize_corner_) {
    resize_corner_->setParent(this);
    SetShown(resize_corner_, false);
  }
  horiz_sb_->SetController(this);
  vert_sb_->SetController(this);
}

ExtensiveScrollView::~ExtensiveScrollView() {
  // Bars made in the view's own theme go before that theme does.
  if (own_theme_) {
    // As children the bars would otherwise be deleted by the QWidget destructor, which runs after
    // own_theme_ is destroyed. Deleting them here also takes them off the child list, so they are
    // not deleted twice.
    delete horiz_sb_;
    delete vert_sb_;
  }
}

void ExtensiveScrollView::SetShown(QWidget* view, bool shown) { view->setVisible(shown); }

// isHidden() tells only whether the bar itself was hidden, so the answer holds even while the
// window around it is not on screen.
bool ExtensiveScrollView::IsHorizontalScrollBarShown() const { return !horiz_sb_->isHidden(); }

bool ExtensiveScrollView::IsVerticalScrollBarShown() const { return !vert_sb_->isHidden(); }

// Passing the present contents again does not delete them; they are only attached and laid out
// again.
void ExtensiveScrollView::SetContents(ScrollContentsView* contents) {
  if (contents_ && contents_ != contents) {
    ScrollContentsView* old = contents_;
    // Cleared before the delete, so that a call arriving during the destruction finds no contents.
    contents_ = nullptr;
    delete old;
  }
  contents_ = contents;
  if (contents_) {
    contents_->setParent(viewport_);
    contents_->set_scroll_view(this);
    // setParent() hides a widget, so it has to be shown again.
    contents_->show();
  }
  Layout();
}

void ExtensiveScrollView::SetScrollBarsAllowed(bool horizontal, bool vertical) {
  if (horizontal == horizontal_allowed_ && vertical == vertical_allowed_) return;
  horizontal_allowed_ = horizontal;
  vertical_allowed_ = vertical;
  Layout();
  update();
}

// Takes the offset from the bars, not from the contents' position; an axis whose bar is hidden
// counts as unscrolled.
QRect ExtensiveScrollView::GetVisibleRect() const {
  if (!contents_) return QRect();
  const int x = IsHorizontalScrollBarShown() ? horiz_sb_->GetPosition() : 0;
  const int y = IsVerticalScrollBarShown() ? vert_sb_->GetPosition() : 0;
  return QRect(x, y, viewport_->width(), viewport_->height());
}

void ExtensiveScrollView::SetBounds(const QRect& bounds) {
  setGeometry(bounds);
  // Called directly because Qt sends no resize event when only the position changes, and holds it
  // back while the widget is hidden.
  Layout();
}

// The order matters: the contents' size decides the bars, the bars decide the viewport, and only
// the final viewport gives the range of the offset. The examples below use a 200x100 view and bars
// 15 pixels thick.
void ExtensiveScrollView::Layout() {
  // 1. The viewport first takes the whole view.
  const QRect viewport_bounds = rect();
  const QSize viewport_size = viewport_bounds.size();
  // Without an area nothing is decided, and bars, viewport and contents stay as they were.
  if (viewport_size.width() == 0 || viewport_size.height() == 0) return;

  // 2-3. Room for a vertical bar, then the contents lay themselves out.
  const int h = horiz_sb_->GetLayoutSize();
  const int v = vert_sb_->GetLayoutSize();
  QRect viewport = viewport_bounds.adjusted(0, 0, -v, 0);
  viewport_->setGeometry(viewport);
  if (contents_) contents_->Layout();

  // 4. Which bars are needed.
  bool show_horizontal = false;
  bool show_vertical = false;
  if (contents_) {
    const int cw = contents_->width();
    const int ch = contents_->height();
    if (cw <= viewport_size.width() && ch <= viewport_size.height()) {
      // Everything fits.
    } else {
      // A forbidden bar takes no room. With the vertical bar forbidden, contents of 195x300 are
      // compared with the full 200 pixels and need no horizontal bar.
      const int r = vertical_allowed_ ? v : 0;
      // Contents of 180x300 fit in the 185 pixels left beside a vertical bar, so that bar is
      // enough. As not everything fits, the height must be what is too large.
      if (cw <= viewport_size.width() - r) {
        show_vertical = vertical_allowed_;
      } else {
        show_horizontal = horizontal_allowed_;
        const int a = horizontal_allowed_ ? h : 0;
        // The horizontal bar takes height too: contents of 210x90 would fit the height of 100, but
        // not the 85 left above that bar, so both bars are shown.
        show_vertical = vertical_allowed_ && ch > viewport_size.height() - a;
      }
    }
  }
  // 5-6. The corner only with both bars.
  const bool show_corner = resize_corner_ && show_horizontal && show_vertical;
  SetShown(horiz_sb_, show_horizontal);
  SetShown(vert_sb_, show_vertical);
  if (resize_corner_) SetShown(resize_corner_, show_corner);

  // 7. The viewport gives room to the horizontal bar and takes back the
  // vertical bar's room when there is none.
  bool relayout_contents = false;
  if (show_horizontal) {
    viewport.setHeight(std::max(viewport.height() - h, 0));
    relayout_contents = true;
  }
  if (!show_vertical) {
    viewport.setWidth(viewport.width() + v);
    relayout_contents = true;
  }
  // 8. The bars along the viewport's edges.
  const int right = viewport.x() + viewport.width();
  // Summed by hand because QRect::right() and bottom() give the last pixel inside, one less than
  // the edge needed here. With both bars the edges are 185 and 85, and the corner is 15x15 at that
  // point.
  const int bottom = viewport.y() + viewport.height();
  if (show_horizontal) {
    horiz_sb_->setGeometry(0, bottom, right, h);
    horiz_sb_->Layout();
  }
  if (show_vertical) {
    vert_sb_->setGeometry(right, 0, v, bottom);
    vert_sb_->Layout();
  }
  if (show_corner) resize_corner_->setGeometry(right, bottom, v, h);

  // 9. The final viewport.
  viewport_->setGeometry(viewport);
  // The contents were laid out against the provisional viewport, so they get another turn when its
  // size has changed.
  if (contents_ && relayout_contents) contents_->Layout();

  if (!contents_) {
    update();
    return;
  }
  // 10. Keep the contents' offset within range.
  const int cw = contents_->width();
  const int ch = contents_->height();
  const int vw = viewport_->width();
  const int vh = viewport_->height();
  // The offset is the negated position. In a viewport 85 high, contents of 300 can scroll by 215,
  // so an offset of 250 becomes 215. The inner max keeps the upper limit from going below 0, as
  // std::clamp requires.
  const int x = std::clamp(-contents_->x(), 0, std::max(cw - vw, 0));
  const int y = std::clamp(-contents_->y(), 0, std::max(ch - vh, 0));
  SetContentsOffset(x, y);

  // 11. Repaint and bring the bars up to date.
  update();
  // Uses the position after the clamping, so that the bars show where the contents really are.
  if (show_horizontal) horiz_sb_->Update(vw, cw, -contents_->x());
  if (show_vertical) vert_sb_->Update(vh, ch, -contents_->y());
}

void ExtensiveScrollView::SetContentsOffset(int x, int y) {
  if (!contents_) return;
  // The size is kept, so the contents' Layout sees a move and treats it as a scroll.
  contents_->SetBounds(QRect(QPoint(-x, -y), contents_->size()));
}

// Obeys only a bar that is shown; calls from a hidden bar or an unknown source change nothing. The
// position is clamped to the contents that lie outside the viewport.
void ExtensiveScrollView::ScrollToPosition(ExtensiveScrollBar* source, int position) {
  if (!contents_) return;
  if (source == horiz_sb_ && IsHorizontalScrollBarShown()) {
    if (position == -contents_->x()) return;
    const int max_x = std::max(contents_->width() - viewport_->width(), 0);
    SetContentsOffset(std::clamp(position, 0, max_x), -contents_->y());
  } else if (source == vert_sb_ && IsVerticalScrollBarShown()) {
    if (position == -contents_->y()) return;
    const int max_y = std::max(contents_->height() - viewport_->height(), 0);
    SetContentsOffset(-contents_->x(), std::clamp(position, 0, max_y));
  } else {
    return;
  }
  // The move repaints what it must: all of contents that show what is
  // behind them; of opaque ones only what comes into view, their pixels
  // being moved.
}

int ExtensiveScrollView::GetScrollIncrement(ExtensiveScrollBar* source, bool is_page,
                                            bool is_positive) {
  const bool is_horizontal = source == horiz_sb_;
  if (contents_) {
    const int amount = is_page
                           ? contents_->GetPageScrollIncrement(this, is_horizontal, is_positive)
                           : contents_->GetLineScrollIncrement(this, is_horizontal, is_positive);
    if (amount > 0) return amount;
  }
  const int page = is_horizontal ? viewport_->width() : viewport_->height();
  return is_page ? page : page / 5;
}

// Works on each axis that has a bar: a region starting before the visible part is put at the
// viewport's start, otherwise its end is put at the viewport's end. With 40 to 125 visible, a
// region from 150 to 170 gives the offset 170 - 85 = 85.
void ExtensiveScrollView::ScrollContentsRegionToBeVisible(const QRect& rect) {
  if (!contents_) return;
  const bool show_horizontal = IsHorizontalScrollBarShown();
  const bool show_vertical = IsVerticalScrollBarShown();
  if (!show_horizontal && !show_vertical) return;

  const int vw = viewport_->width();
  const int vh = viewport_->height();
  const int cw = contents_->width();
  const int ch = contents_->height();
  const int mx = std::max(vw, cw);
  const int my = std::max(vh, ch);
  const int x = std::clamp(rect.x(), 0, mx);
  const int y = std::clamp(rect.y(), 0, my);
  // The region counts as no larger than the viewport, so an oversized one shows its beginning: 200
  // pixels from y = 150 are cut to 150 to 235, which gives the offset 150.
  const int right = std::min(mx, x + std::min(rect.width(), vw));
  const int bottom = std::min(my, y + std::min(rect.height(), vh));

  const QRect visible = GetVisibleRect();
  if (x >= visible.x() && y >= visible.y() && right <= visible.x() + visible.width() &&
      bottom <= visible.y() + visible.height()) {
    return;
  }
  // An axis without a bar stays where it is: the user could not scroll it
  // back.
  int new_x = -contents_->x();
  int new_y = -contents_->y();
  if (show_horizontal) new_x = visible.x() > x ? x : std::max(0, right - vw);
  if (show_vertical) new_y = visible.y() > y ? y : std::max(0, bottom - vh);
  SetContentsOffset(new_x, new_y);
  // This move did not come from the bars, so they have to be told the new offset.
  if (show_horizontal) horiz_sb_->Update(vw, cw, new_x);
  if (show_vertical) vert_sb_->Update(vh, ch, new_y);
  contents_->update();
}

void ExtensiveScrollView::OnMouseEntered() {
  // This only permits focus by click or Tab and does not take it. The check keeps the pointer from
  // undoing SetTakesFocus(false).
  if (takes_focus_) setFocusPolicy(Qt::StrongFocus);
  update();
}

void ExtensiveScrollView::SetTakesFocus(bool takes_focus) {
  takes_focus_ = takes_focus;
  const Qt::FocusPolicy policy = takes_focus ? Qt::StrongFocus : Qt::NoFocus;
  setFocusPolicy(policy);
  // The bars are widgets of their own, so a click on one could take the focus even if the view
  // refused it.
  horiz_sb_->setFocusPolicy(policy);
  vert_sb_->setFocusPolicy(policy);
}

// The vertical bar has the first say; the horizontal one gets the key only if the vertical one is
// hidden or did not use it.
bool ExtensiveScrollView::OnKeyPressed(QKeyEvent* event) {
  if (IsVerticalScrollBarShown() && vert_sb_->OnKeyPressed(event)) return true;
  if (IsHorizontalScrollBarShown() && horiz_sb_->OnKeyPressed(event)) return true;
  return false;
}

bool ExtensiveScrollView::OnMouseWheel(QWheelEvent* event) {
  if (IsVerticalScrollBarShown() && vert_sb_->OnMouseWheel(event)) return true;
  if (IsHorizontalScrollBarShown() && horiz_sb_->OnMouseWheel(event)) return true;
  return false;
}

void ExtensiveScrollView::resizeEvent(QResizeEvent*) { Layout(); }

void ExtensiveScrollView::enterEvent(QEnterEvent* event) {
  OnMouseEntered();
  QWidget::enterEvent(event);
}

void ExtensiveScrollView::keyPressEvent(QKeyEvent* event) {
  if (OnKeyPressed(event))
    event->accept();
  else
    QWidget::keyPressEvent(event);
}

void ExtensiveScrollView::wheelEvent(QWheelEvent* event) {
  if (OnMouseWheel(event))
    event->accept();
  else
    event->ignore();
}

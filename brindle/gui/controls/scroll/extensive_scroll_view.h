#ifndef BRINDLE_GUI_CONTROLS_SCROLL_EXTENSIVE_SCROLL_VIEW_H_
#define BRINDLE_GUI_CONTROLS_SCROLL_EXTENSIVE_SCROLL_VIEW_H_

#include <memory>

#include <QRect>
#include <QSize>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/scroll/scroll_bar_controller.h"

class BrindleThemeProvider;

class ExtensiveScrollBar;
class ExtensiveScrollView;
class QKeyEvent;
class QWheelEvent;

// The base of every view placed in an ExtensiveScrollView. It is at least as
// large as the scroll view (less one pixel) and keeps the vertical scroll
// position when its size changes.
class ScrollContentsView : public QWidget {
  Q_OBJECT

 public:
  explicit ScrollContentsView(QWidget* parent = nullptr);
  ~ScrollContentsView() override;

  ExtensiveScrollView* scroll_view() const { return scroll_view_; }
  void set_scroll_view(ExtensiveScrollView* scroll_view) { scroll_view_ = scroll_view; }

  // Moves and sizes the view; any change lays it out (a move is a scroll).
  void SetBounds(const QRect& bounds);

  // The size the content asks for: its layout's, else (0, 0).
  virtual QSize GetPreferredSize() const;
  virtual void Layout();

  // The distance of a page or a line in the given direction; 0 leaves the
  // scroll view's default (a viewport, a fifth of one).
  virtual int GetPageScrollIncrement(ExtensiveScrollView* scroll_view, bool is_horizontal,
                                     bool is_positive);
  virtual int GetLineScrollIncrement(ExtensiveScrollView* scroll_view, bool is_horizontal,
                                     bool is_positive);

  int saved_vertical_position() const { return saved_vertical_position_; }

  QSize sizeHint() const override { return GetPreferredSize(); }

 private:
  ExtensiveScrollView* scroll_view_ = nullptr;
  bool in_layout_ = false;
  int saved_vertical_position_ = 0;
  QRect last_bounds_;

  DISALLOW_COPY_AND_ASSIGN(ScrollContentsView);
};

// The clipping view between a scroll view and its contents.
class ScrollViewport : public QWidget {
  Q_OBJECT

 public:
  explicit ScrollViewport(ExtensiveScrollView* scroll_view);
  ~ScrollViewport() override;

  // Asks the scroll view to show `rect`, given in viewport coordinates.
  // Nothing without contents.
  void ScrollRectToVisible(const QRect& rect);

 private:
  ExtensiveScrollView* scroll_view_;

  DISALLOW_COPY_AND_ASSIGN(ScrollViewport);
};

// The program's scrolling container: one contents view in a clipping
// viewport, a horizontal and a vertical ExtensiveScrollBar shown only when
// needed and allowed, and an optional resize corner.
class ExtensiveScrollView : public QWidget, public ScrollBarController {
  Q_OBJECT

 public:
  static const char kViewClassName[];

  // Takes the bars and the corner (may be null). Both bars are required.
  ExtensiveScrollView(ExtensiveScrollBar* horizontal_scrollbar,
                      ExtensiveScrollBar* vertical_scrollbar, QWidget* resize_corner = nullptr,
                      QWidget* parent = nullptr);
  ~ExtensiveScrollView() override;

  // Replaces (and deletes) the previous contents; null leaves none.
  void SetContents(ScrollContentsView* contents);
  ScrollContentsView* GetContents() const { return contents_; }

  void SetScrollBarsAllowed(bool horizontal, bool vertical);
  // The same under the name the pages use: whether each bar may be shown.
  void SetHideScrollBars(bool horizontal, bool vertical) {
    SetScrollBarsAllowed(horizontal, vertical);
  }
  // Whether a click or the pointer gives the view (or its bars) the
  // keyboard focus; true by default. A side panel whose window keeps the
  // keys for another view takes none: the wheel still scrolls it.
  void SetTakesFocus(bool takes_focus);
  bool horizontal_allowed() const { return horizontal_allowed_; }
  bool vertical_allowed() const { return vertical_allowed_; }

  // The part of the contents shown, in contents coordinates.
  QRect GetVisibleRect() const;
  // Scrolls the least needed to show `rect` (contents coordinates).
  void ScrollContentsRegionToBeVisible(const QRect& rect);

  // Moves and sizes the view and lays it out.
  void SetBounds(const QRect& bounds);
  virtual void Layout();
  const char* GetClassName() const { return kViewClassName; }
  void OnMouseEntered();
  bool OnKeyPressed(QKeyEvent* event);
  bool OnMouseWheel(QWheelEvent* event);

  // ScrollBarController.
  void ScrollToPosition(ExtensiveScrollBar* source, int position) override;
  int GetScrollIncrement(ExtensiveScrollBar* source, bool is_page, bool is_positive) override;

  ExtensiveScrollBar* horizontal_scroll_bar() const { return horiz_sb_; }
  ExtensiveScrollBar* vertical_scroll_bar() const { return vert_sb_; }
  QWidget* resize_corner() const { return resize_corner_; }
  ScrollViewport* viewport() const { return viewport_; }
  bool IsHorizontalScrollBarShown() const;
  bool IsVerticalScrollBarShown() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Moves the contents so that (x, y) of it is at the viewport's origin.
  void SetContentsOffset(int x, int y);
  static void SetShown(QWidget* view, bool shown);

  ScrollViewport* viewport_;
  ScrollContentsView* contents_ = nullptr;
  bool takes_focus_ = true;
  bool horizontal_allowed_ = true;
  bool vertical_allowed_ = true;
  ExtensiveScrollBar* horiz_sb_;
  ExtensiveScrollBar* vert_sb_;
  QWidget* resize_corner_;
  // The theme of the plain bars made in place of missing ones when neither
  // was given (a fault): a provider of the view's own.
  std::unique_ptr<BrindleThemeProvider> own_theme_;

  DISALLOW_COPY_AND_ASSIGN(ExtensiveScrollView);
};

#endif  // BRINDLE_GUI_CONTROLS_SCROLL_EXTENSIVE_SCROLL_VIEW_H_

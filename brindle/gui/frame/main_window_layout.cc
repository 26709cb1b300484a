/*
 * Works out, from sizes and points alone, where the client view's parts lie and what a point on
 * the frame means. FrameHitTest turns a point into a hit code, which ResizeEdgesForHitCode and
 * CursorForHitCode turn into the edges to drag and the cursor to show. No state is kept between
 * calls.
 */
#include "brindle/gui/frame/main_window_layout.h"

#include <algorithm>

#include "brindle/gui/frame/window_placement.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

// The resize edges: 3 pixels along the sides, 8 in the corners.
const int kEdge = 3;
const int kCorner = 8;
// Below this line, and right of x = 250 below y = 25, the window is client
// area; above it the caption.
const int kCaptionBottom = 25;
const int kCaptionRightStart = 250;

}  // namespace

ClientLayout ComputeClientLayout(const QSize& size, bool message_bar_visible,
                                 int message_bar_height) {
  const int width = size.width();
  const int height = size.height();
  ClientLayout layout;
  layout.top_bar = QRect(0, 0, width, kTopBarHeight);
  layout.left_panel = QRect(0, kTopBarHeight, kLeftPanelWidth, std::max(height - kTopBarHeight, 0));
  const int content_width = std::max(width - kLeftPanelWidth, 0);
  int y = kTopBarHeight;
  int page_height = height - kTopBarHeight;
  if (message_bar_visible) {
    layout.message_bar = QRect(kLeftPanelWidth, kTopBarHeight, content_width, message_bar_height);
    // A visible bar of height 30 moves the page down by 30 and makes it 30 shorter, so its bottom
    // edge stays put.
    y += message_bar_height;
    page_height -= message_bar_height;
  }
  // A window too small for its bars gives an empty page, not a negative size.
  layout.page_container = QRect(kLeftPanelWidth, y, content_width, std::max(page_height, 0));
  layout.full = QRect(0, 0, width, height);
  layout.border = QRect(0, kWindowBorderTop, width, std::max(height - kWindowBorderTop, 0));
  return layout;
}

int FrameHitTest(const QPoint& point, const QSize& size, bool logged_in, bool top_bar_visible,
                 bool on_top_bar_control) {
  const int x = point.x();
  const int y = point.y();
  const int width = size.width();
  const int height = size.height();
  if (!logged_in || !top_bar_visible) return HIT_NOWHERE;
  if (x < 0 || y < 0 || x >= width || y >= height) return HIT_NOWHERE;
  // A control wins over the border, so one that lies at the very edge can still be pressed.
  if (on_top_bar_control) return HIT_CLIENT;
  // Tested before the sides, which would claim part of the corner. In an 800 by 600 window, (795,
  // 595) and (798, 598) are both bottom right, while (798, 300) goes on to be the right edge and
  // (1, 598) bottom left.
  if (x >= width - kCorner && y >= height - kCorner) return HIT_BOTTOM_RIGHT;
  if (x < kEdge) return y < height - kEdge ? HIT_LEFT : HIT_BOTTOM_LEFT;
  if (x >= width - kEdge) return HIT_RIGHT;
  if (y >= height - kEdge) return HIT_BOTTOM;
  if (y >= kTopBarHeight || (y >= kCaptionBottom && x >= kCaptionRightStart)) return HIT_CLIENT;
  if (y < kCorner && x < kCorner) return HIT_TOP_LEFT;
  if (y < kCorner && x > width - kCorner) return HIT_TOP_RIGHT;
  if (y < kEdge) return HIT_TOP;
  return HIT_CAPTION;
}

Qt::Edges ResizeEdgesForHitCode(int code) {
  switch (code) {
    case HIT_LEFT: return Qt::LeftEdge;
    case HIT_RIGHT: return Qt::RightEdge;
    case HIT_TOP: return Qt::TopEdge;
    case HIT_BOTTOM: return Qt::BottomEdge;
    case HIT_TOP_LEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HIT_TOP_RIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HIT_BOTTOM_LEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HIT_BOTTOM_RIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return Qt::Edges();
  }
}

Qt::CursorShape CursorForHitCode(int code) {
  switch (code) {
    case HIT_LEFT:
    case HIT_RIGHT: return Qt::SizeHorCursor;
    case HIT_TOP:
    case HIT_BOTTOM: return Qt::SizeVerCursor;
    // The F diagonal runs from top left to bottom right, the B diagonal from top right to bottom
    // left.
    case HIT_TOP_LEFT:
    case HIT_BOTTOM_RIGHT: return Qt::SizeFDiagCursor;
    case HIT_TOP_RIGHT:
    case HIT_BOTTOM_LEFT: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
  }
}

QString MainWindowTitle(const QString& user_name) {
  if (user_name.isEmpty()) return UiText(IDS_MAIN_WINDOW_TITLE);
  return user_name + UiText(IDS_MAIN_WINDOW_USER_TITLE_SUFFIX);
}

// A screen 200 pixels wider than the window puts it at x = 100; one 100 narrower would give -50,
// which becomes 0.
QRect InitialMainWindowBounds(const QSize& screen) {
  // A screen smaller than the window keeps its corner on the screen.
  return QRect(std::max((screen.width() - kMainWindowMinWidth) / 2, 0),
               std::max((screen.height() - kMainWindowMinHeight) / 2, 0), kMainWindowMinWidth,
               kMainWindowMinHeight);
}

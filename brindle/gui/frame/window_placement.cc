#include "brindle/gui/frame/window_placement.h"

#include <algorithm>

namespace {

// How much of the window's top-left corner area must stay on the screen.
const int kVisibleMargin = 100;

}  // namespace

WindowPlacement RestoreWindowPlacement(const QRect& saved, bool maximized, const QSize& screen) {
  WindowPlacement placement;
  placement.maximized = maximized;
  const int x = saved.x();
  const int y = saved.y();
  const int width = saved.width();
  const int height = saved.height();
  if (width < kMainWindowMinWidth || height < kMainWindowMinHeight ||
      x > screen.width() - kVisibleMargin || y > screen.height() - kVisibleMargin) {
    placement.bounds = QRect(std::max((screen.width() - kMainWindowMinWidth) / 2, 0),
                             std::max((screen.height() - kMainWindowMinHeight) / 2, 0),
                             kMainWindowMinWidth, kMainWindowMinHeight);
  } else {
    placement.bounds = QRect(std::max(x, 0), std::max(y, 0), width, height);
  }
  return placement;
}

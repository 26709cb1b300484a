#ifndef BRINDLE_GUI_FRAME_WINDOW_PLACEMENT_H_
#define BRINDLE_GUI_FRAME_WINDOW_PLACEMENT_H_

#include <QRect>
#include <QSize>

// The smallest main window, also the size of a window with no usable saved
// placement.
inline constexpr int kMainWindowMinWidth = 780;
inline constexpr int kMainWindowMinHeight = 560;

struct WindowPlacement {
  QRect bounds;
  bool maximized = false;
};

// Where the main window opens, from the saved bounds and maximised flag and
// the primary screen's size: a window smaller than 780 x 560, or whose
// top-left corner lies less than 100 pixels inside the right or bottom edge,
// opens centred at 780 x 560; otherwise it keeps its size and opens where it
// was, pulled to 0 when it lay above or left of the screen. The maximised
// flag is kept (a maximised window ignores the bounds).
WindowPlacement RestoreWindowPlacement(const QRect& saved, bool maximized, const QSize& screen);

#endif  // BRINDLE_GUI_FRAME_WINDOW_PLACEMENT_H_

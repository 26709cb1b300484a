#ifndef BRINDLE_GUI_FRAME_WINDOW_PLACEMENT_H_
#define BRINDLE_GUI_FRAME_WINDOW_PLACEMENT_H_

#include <QRect>
#include <QSize>

class ConfigurationModel;
class QWidget;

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

// The main window's placement as the settings keep it: ints "window_x",
// "window_y", "window_width", "window_height" and the flag
// "window_maximized" (stored as 0 or 1). UI thread.
//
// Stores |window|'s bounds and |maximized|; nothing without settings or a
// window.
void SaveWindowPlacement(ConfigurationModel* settings, const QWidget* window, bool maximized);
// Reads them into what is given (either may be null); a missing value, or
// no settings, reads as 0 / false.
void LoadSavedWindowPlacement(ConfigurationModel* settings, QRect* bounds, bool* maximized);
// Puts |window| where the saved placement says, by RestoreWindowPlacement's
// rules on the primary screen: maximised, or at its bounds (only its size
// on Wayland, which places windows itself). Nothing without a screen.
void ApplySavedWindowPlacement(ConfigurationModel* settings, QWidget* window);

#endif  // BRINDLE_GUI_FRAME_WINDOW_PLACEMENT_H_

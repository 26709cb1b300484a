/*
 * Stores the main window's bounds and maximised flag in the settings and later puts a window back
 * from them. Applying first loads the values, then passes them through RestoreWindowPlacement,
 * which replaces missing, too small or off-screen bounds, and only then touches the widget. Saving
 * and loading share the key names below, so renaming one loses what is already stored.
 */
#include "brindle/gui/frame/window_placement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "brindle/data/configuration_model.h"

namespace {

// How much of the window's top-left corner area must stay on the screen.
const int kVisibleMargin = 100;

const char kWindowX[] = "window_x";
const char kWindowY[] = "window_y";
const char kWindowWidth[] = "window_width";
const char kWindowHeight[] = "window_height";
const char kWindowMaximized[] = "window_maximized";

}  // namespace

WindowPlacement RestoreWindowPlacement(const QRect& saved, bool maximized, const QSize& screen) {
  WindowPlacement placement;
  placement.maximized = maximized;
  const int x = saved.x();
  const int y = saved.y();
  const int width = saved.width();
  const int height = saved.height();
  // Missing settings read as a 0 x 0 size and so land here too. On a 1920 x 1080 screen the
  // centred window starts at (570, 260); a saved x of 1820 is still kept, 1821 is not. The max
  // with 0 keeps the top-left corner on a screen smaller than the minimum window.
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

void SaveWindowPlacement(ConfigurationModel* settings, const QWidget* window, bool maximized) {
  if (!settings || !window) return;
  // geometry() leaves out the window frame and setGeometry() takes the same kind of rectangle, so
  // saving and restoring does not shift the window by its frame.
  const QRect bounds = window->geometry();
  settings->SetInt(kWindowX, bounds.x());
  settings->SetInt(kWindowY, bounds.y());
  settings->SetInt(kWindowWidth, bounds.width());
  settings->SetInt(kWindowHeight, bounds.height());
  settings->SetBool(kWindowMaximized, maximized);
}

void LoadSavedWindowPlacement(ConfigurationModel* settings, QRect* bounds, bool* maximized) {
  if (bounds) {
    int x = 0, y = 0, width = 0, height = 0;
    if (settings) {
      settings->GetInt(kWindowX, &x);
      settings->GetInt(kWindowY, &y);
      settings->GetInt(kWindowWidth, &width);
      settings->GetInt(kWindowHeight, &height);
    }
    *bounds = QRect(x, y, width, height);
  }
  if (maximized) {
    int value = 0;
    if (settings) settings->GetInt(kWindowMaximized, &value);
    *maximized = value != 0;
  }
}

void ApplySavedWindowPlacement(ConfigurationModel* settings, QWidget* window) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !window) return;
  QRect saved;
  bool maximized = false;
  LoadSavedWindowPlacement(settings, &saved, &maximized);
  const WindowPlacement placement =
      RestoreWindowPlacement(saved, maximized, screen->geometry().size());
  if (placement.maximized) {
    // Added to the present state with an OR, so other state flags stay set.
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return;
  }
  // Wayland places windows itself: only the size is ours there.
  if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
    window->resize(placement.bounds.size());
  else
    window->setGeometry(placement.bounds);
}

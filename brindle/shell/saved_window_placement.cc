/*
 * Keeps a window's rectangle and maximized flag as five separate settings, written and read
 * through the same key constants; values stored under a key that is later renamed read as 0.
 */
#include "brindle/shell/saved_window_placement.h"

#include <QRect>

#include "brindle/data/configuration_model.h"

namespace saved_window_placement {

namespace {

const char kWindowX[] = "window_x";
const char kWindowY[] = "window_y";
const char kWindowWidth[] = "window_width";
const char kWindowHeight[] = "window_height";
const char kWindowMaximized[] = "window_maximized";

}  // namespace

void Save(ConfigurationModel* settings, const QRect& bounds, bool maximized) {
  if (!settings) return;
  settings->SetInt(kWindowX, bounds.x());
  settings->SetInt(kWindowY, bounds.y());
  settings->SetInt(kWindowWidth, bounds.width());
  settings->SetInt(kWindowHeight, bounds.height());
  settings->SetBool(kWindowMaximized, maximized);
}

void Load(ConfigurationModel* settings, QRect* bounds, bool* maximized) {
  if (bounds) {
    // GetInt's results are not checked, so these zeros stand for missing values: with nothing
    // stored, the caller gets the empty QRect(0, 0, 0, 0).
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
    // Written with SetBool but read as an int.
    int value = 0;
    if (settings) settings->GetInt(kWindowMaximized, &value);
    *maximized = value != 0;
  }
}

}  // namespace saved_window_placement

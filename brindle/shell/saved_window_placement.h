#ifndef BRINDLE_SHELL_SAVED_WINDOW_PLACEMENT_H_
#define BRINDLE_SHELL_SAVED_WINDOW_PLACEMENT_H_

class ConfigurationModel;
class QRect;

// The main window's placement as the system settings keep it: ints
// "window_x", "window_y", "window_width", "window_height" and the flag
// "window_maximized" (stored as 0 or 1). The workflow controller's
// SaveWindowPlacement and LoadWindowPlacement run on these. UI thread.
namespace saved_window_placement {

// Stores `bounds` and `maximized`; nothing without settings.
void Save(ConfigurationModel* settings, const QRect& bounds, bool maximized);

// Reads them into what is given (either may be null); a missing value, or
// no settings, reads as 0 / false.
void Load(ConfigurationModel* settings, QRect* bounds, bool* maximized);

}  // namespace saved_window_placement

#endif  // BRINDLE_SHELL_SAVED_WINDOW_PLACEMENT_H_

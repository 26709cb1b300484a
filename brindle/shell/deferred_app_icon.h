#ifndef BRINDLE_SHELL_DEFERRED_APP_ICON_H_
#define BRINDLE_SHELL_DEFERRED_APP_ICON_H_

#include <functional>

#include <QIcon>
#include <QObject>

#include "base/basictypes.h"

class QEvent;

// Gives the application its window icon (every window without one of its
// own) once the first window of the process has painted: making the icon
// decodes its pictures, which the first frame does not need. A window shown
// before then gets the icon as it is set, as Qt does for every window.
//
// The icon is made by |make_icon| on a turn of the loop after that paint, at
// most once; the object's destruction before then cancels it. Made on the
// UI thread, after the application; it watches the application's events
// until the paint.
class DeferredAppIcon : public QObject {
 public:
  explicit DeferredAppIcon(std::function<QIcon()> make_icon);
  ~DeferredAppIcon() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Step {
    kWaitingForPaint,  // watching the application's events
    kQueued,           // a window painted; the icon is set on the next turn
    kSet,              // made and given (a null icon is not given)
  };

  void SetIcon();

  std::function<QIcon()> make_icon_;
  Step step_ = Step::kWaitingForPaint;

  DISALLOW_COPY_AND_ASSIGN(DeferredAppIcon);
};

#endif  // BRINDLE_SHELL_DEFERRED_APP_ICON_H_

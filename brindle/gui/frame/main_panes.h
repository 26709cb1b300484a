#ifndef BRINDLE_GUI_FRAME_MAIN_PANES_H_
#define BRINDLE_GUI_FRAME_MAIN_PANES_H_

#include <functional>

#include <QPoint>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/view_registry.h"

// The panes of the main window that other parts of the program build: the
// login view, the top bar and the photo overlay. The client view makes them
// with the makers of the registry of makers (view_makers.h) its context
// hands it, which
// start-up fills with the real panes; a pane without a maker is a stand-in
// that registers its view id and does nothing else. UI thread only.

// What the window asks the top bar (view id 11) when it classifies a point.
class TopBarFrameInterface {
 public:
  // |point| in the top bar's coordinates: HIT_CLIENT (1) on one of its
  // controls, HIT_CAPTION (2) elsewhere.
  virtual int HitTestForFrame(const QPoint& point) = 0;

 protected:
  virtual ~TopBarFrameInterface() {}
};

// Runs once the log-in finished; the login view calls it, and the client
// view then hides the login view and builds the panes.
typedef std::function<void()> LoginDoneHandler;

// The login view for a window; |relogin|: no automatic log-in (the window
// after a log-out).
typedef std::function<QWidget*(bool relogin, LoginDoneHandler on_login_done)> LoginViewFactory;
// The top bar (registers view id 11; implements TopBarFrameInterface).
typedef std::function<QWidget*()> TopBarFactory;
// The photo overlay (registers view id 31; implements
// PhotoOverlayInterface); made hidden.
typedef std::function<QWidget*()> PhotoOverlayFactory;

class ViewMakers;
class ViewRegistry;

// Each from its maker in |makers| (the registry the window was handed; may
// be null), else the stand-in, registered in |views| (may be null).
QWidget* CreateLoginViewPane(const ViewMakers* makers, bool relogin,
                             LoginDoneHandler on_login_done);
QWidget* CreateTopBarPane(const ViewMakers* makers, ViewRegistry* views);
QWidget* CreatePhotoOverlayPane(const ViewMakers* makers, ViewRegistry* views);

// The stand-in top bar: registered as 11, drags the window by its whole
// area and maximises or restores it on a double click.
class StandInTopBar : public QWidget, public TopBarFrameInterface {
 public:
  // Registered in |views| (may be null).
  explicit StandInTopBar(ViewRegistry* views);
  int HitTestForFrame(const QPoint& point) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(StandInTopBar);
};

// The stand-in photo overlay: registered as 31.
class StandInPhotoOverlay : public QWidget {
 public:
  // Registered in |views| (may be null).
  explicit StandInPhotoOverlay(ViewRegistry* views);

 private:
  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(StandInPhotoOverlay);
};

#endif  // BRINDLE_GUI_FRAME_MAIN_PANES_H_

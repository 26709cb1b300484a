#include "brindle/gui/frame/main_panes.h"

#include <utility>

#include <QMouseEvent>
#include <QWindow>

#include "brindle/gui/frame/main_window_layout.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/view_ids.h"

QWidget* CreateLoginViewPane(const ViewMakers* makers, bool relogin,
                             LoginDoneHandler on_login_done) {
  if (makers && makers->login_view())
    return makers->login_view()(relogin, std::move(on_login_done));
  // No login view: an empty pane; the log-in is someone else's to finish.
  return new QWidget();
}

QWidget* CreateTopBarPane(const ViewMakers* makers, ViewRegistry* views) {
  if (makers && makers->top_bar()) return makers->top_bar()();
  return new StandInTopBar(views);
}

QWidget* CreatePhotoOverlayPane(const ViewMakers* makers, ViewRegistry* views) {
  if (makers && makers->photo_overlay()) return makers->photo_overlay()();
  return new StandInPhotoOverlay(views);
}

StandInTopBar::StandInTopBar(ViewRegistry* views) : registration_(views, VIEW_ID_TOP_BAR, this) {}

// The bar has no controls, so every point counts as caption.
int StandInTopBar::HitTestForFrame(const QPoint& point) { return HIT_CAPTION; }

void StandInTopBar::mousePressEvent(QMouseEvent* event) {
  // Null until the top-level window has a native window, hence the test before the move.
  QWindow* handle = window()->windowHandle();
  if (event->button() == Qt::LeftButton && handle) handle->startSystemMove();
  event->accept();
}

void StandInTopBar::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget* top = window();
  if (top->isMaximized())
    top->showNormal();
  else
    top->showMaximized();
  event->accept();
}

StandInPhotoOverlay::StandInPhotoOverlay(ViewRegistry* views)
    : registration_(views, VIEW_ID_PHOTO_OVERLAY, this) {
  // Hidden explicitly, so showing the parent does not bring it up.
  setVisible(false);
}

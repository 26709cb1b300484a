#include "brindle/gui/frame/main_panes.h"

#include <utility>

#include <QMouseEvent>
#include <QWindow>

#include "brindle/gui/frame/main_window_layout.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/view_ids.h"

QWidget* CreateLoginViewPane(bool relogin, LoginDoneHandler on_login_done) {
  if (const LoginViewFactory& maker = ViewMakers::GetInstance()->login_view())
    return maker(relogin, std::move(on_login_done));
  // No login view: an empty pane; the log-in is someone else's to finish.
  return new QWidget();
}

QWidget* CreateTopBarPane() {
  if (const TopBarFactory& maker = ViewMakers::GetInstance()->top_bar()) return maker();
  return new StandInTopBar();
}

QWidget* CreatePhotoOverlayPane() {
  if (const PhotoOverlayFactory& maker = ViewMakers::GetInstance()->photo_overlay()) return maker();
  return new StandInPhotoOverlay();
}

StandInTopBar::StandInTopBar() : registration_(VIEW_ID_TOP_BAR, this) {}

int StandInTopBar::HitTestForFrame(const QPoint& point) { return HIT_CAPTION; }

void StandInTopBar::mousePressEvent(QMouseEvent* event) {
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

StandInPhotoOverlay::StandInPhotoOverlay() : registration_(VIEW_ID_PHOTO_OVERLAY, this) {
  setVisible(false);
}

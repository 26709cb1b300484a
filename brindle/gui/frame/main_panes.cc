#include "brindle/gui/frame/main_panes.h"

#include <utility>

#include <QMouseEvent>
#include <QWindow>

#include "brindle/gui/frame/main_window_layout.h"
#include "brindle/gui/view_ids.h"

namespace {

LoginViewFactory& LoginViews() {
  static LoginViewFactory factory;
  return factory;
}

TopBarFactory& TopBars() {
  static TopBarFactory factory;
  return factory;
}

PhotoOverlayFactory& PhotoOverlays() {
  static PhotoOverlayFactory factory;
  return factory;
}

}  // namespace

void SetLoginViewFactory(LoginViewFactory factory) { LoginViews() = std::move(factory); }
void SetTopBarFactory(TopBarFactory factory) { TopBars() = std::move(factory); }
void SetPhotoOverlayFactory(PhotoOverlayFactory factory) { PhotoOverlays() = std::move(factory); }

QWidget* CreateLoginViewPane(bool relogin, LoginDoneHandler on_login_done) {
  if (LoginViews()) return LoginViews()(relogin, std::move(on_login_done));
  // No login view: an empty pane; the log-in is someone else's to finish.
  return new QWidget();
}

QWidget* CreateTopBarPane() {
  if (TopBars()) return TopBars()();
  return new StandInTopBar();
}

QWidget* CreatePhotoOverlayPane() {
  if (PhotoOverlays()) return PhotoOverlays()();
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

/*
 * Hosts the main window's content in two phases: a login view alone, then the panes built once the
 * login view reports success. OnLoginDone switches the phase by setting logged_in_, which Layout
 * and HitTest consult. Layout takes its rectangles from ComputeClientLayout and runs again on a
 * resize and whenever the message bar is shown or hidden, which an event filter notices. Profile
 * changes arrive through the observer and end in SetTitle.
 */
#include "brindle/gui/frame/brindle_client_view.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/left_scroll_view.h"
#include "brindle/gui/frame/main_panes.h"
#include "brindle/gui/frame/main_window_layout.h"
#include "brindle/gui/frame/message_view.h"
#include "brindle/gui/frame/page_container_view.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/view_ids.h"

namespace {

// Asks the top-level window, because the maximised and full-screen states belong to it and not to
// a child widget.
bool IsMaximizedOrFullScreen(const QWidget* widget) {
  return widget->window()->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

}  // namespace

WindowBorderView::WindowBorderView(BrindleThemeProvider& theme, QWidget* parent)
    : QWidget(parent), theme_(theme) {
  // The border lies above the panes, so without this it would take the mouse events meant for
  // them.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WindowBorderView::paintEvent(QPaintEvent* event) {
  if (IsMaximizedOrFullScreen(this)) return;
  QPainter painter(this);
  PaintNinePart(theme_, &painter, kWindowBorder, rect(), false);
}

BrindleClientView::BrindleClientView(const PageContext& context, bool relogin, QWidget* parent)
    : QWidget(parent),
      context_(context),
      relogin_(relogin),
      title_(MainWindowTitle(QString())),
      dialogs_(new ConstrainedDialogStack(this, *context_.theme())),
      registration_(context_.views(), VIEW_ID_CLIENT_VIEW, this) {
  if (UserProfileModel* profile = context_.data().user_profile()) profile->AddObserver(this);
  QWidget* login = CreateLoginViewPane(context_.makers(), relogin_, [this] { OnLoginDone(); });
  if (login) {
    // setParent hides a widget, so it must come before setVisible(true). The same order is used
    // for the top bar.
    login->setParent(this);
    login->setVisible(true);
    login_view_ = login;
  }
  Layout();
}

BrindleClientView::~BrindleClientView() {
  if (UserProfileModel* profile = context_.data().user_profile()) profile->RemoveObserver(this);
  // Deleting a shown bar hides it first, and with the filter still installed that would run Layout
  // in the middle of the teardown.
  if (message_bar_) message_bar_->removeEventFilter(this);
  // The panes (and their registrations) go before this view's registration,
  // while the observers still see this view registered.
  delete top_bar_.data();
  // The panes go in the reverse of their creation order. A pane that was never made or is already
  // gone reads as null, which delete accepts. The login view is left to Qt, which deletes it as a
  // child.
  delete border_.data();
  delete message_bar_.data();
  delete page_container_.data();
  delete left_panel_.data();
  delete photo_overlay_.data();
}

// The flag has to be set and the panes made before Layout, which otherwise would still place the
// login view. The login view is only hidden here and stays a child.
void BrindleClientView::OnLoginDone() {
  if (logged_in_) return;
  if (login_view_) login_view_->setVisible(false);
  logged_in_ = true;
  CreateMainChildren();
  Layout();
  update();
}

void BrindleClientView::CreateMainChildren() {
  // The creation order is the stacking order: the last on top.
  QWidget* overlay = CreatePhotoOverlayPane(context_.makers(), context_.views());
  if (overlay) {
    overlay->setParent(this);
    overlay->setVisible(false);
    // In ObjectMode the coordinates are fractions of the painted area, so 0 to 1 runs from top to
    // bottom at any height and a resize needs no new gradient.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor::fromRgba(kPhotoOverlayGradientTop));
    gradient.setColorAt(1, QColor::fromRgba(kPhotoOverlayGradientBottom));
    QPalette palette = overlay->palette();
    palette.setBrush(QPalette::Window, QBrush(gradient));
    overlay->setPalette(palette);
    // Without this Qt would not paint the palette's Window brush behind the overlay.
    overlay->setAutoFillBackground(true);
    photo_overlay_ = overlay;
  }
  left_panel_ = new LeftScrollView(context_, this);
  left_panel_->setVisible(true);
  page_container_ = new PageContainerView(context_.navigator(), context_.views(), this);
  page_container_->setVisible(true);
  message_bar_ = new MessageView(context_, this);
  message_bar_->installEventFilter(this);
  border_ = new WindowBorderView(*context_.theme(), this);
  border_->setVisible(true);
  QWidget* top_bar = CreateTopBarPane(context_.makers(), context_.views());
  if (top_bar) {
    top_bar->setParent(this);
    top_bar->setVisible(true);
    top_bar_ = top_bar;
  }
  // Dialogs shown before the log-in stay on top.
  for (ConstrainedView* host : dialogs_->hosts()) host->raise();
}

// Panes not yet made are skipped, so before the log-in this does nothing. Hiding a shown message
// bar also runs Layout through the event filter.
void BrindleClientView::HideMainPanes() {
  for (QWidget* pane :
       {top_bar_.data(), left_panel_.data(), page_container_.data(), message_bar_.data()})
    if (pane) pane->setVisible(false);
}

int BrindleClientView::HitTest(const QPoint& point) const {
  const bool top_bar_visible = top_bar_ && !top_bar_->isHidden();
  bool on_control = false;
  if (top_bar_visible && top_bar_->geometry().contains(point)) {
    // The bar is asked in its own coordinates: with the bar at (10, 5), the point (30, 12) becomes
    // (20, 7). A bar without TopBarFrameInterface leaves on_control false.
    if (TopBarFrameInterface* frame = dynamic_cast<TopBarFrameInterface*>(top_bar_.data()))
      on_control = frame->HitTestForFrame(top_bar_->mapFromParent(point)) == HIT_CLIENT;
  }
  return FrameHitTest(point, size(), logged_in_, top_bar_visible, on_control);
}

// Before the log-in only the login view is placed, at the top left in its preferred size.
// Afterwards a message bar with a preferred height of 24 passes 24 on while shown and 0 while
// hidden, and a hidden bar keeps its old geometry.
void BrindleClientView::Layout() {
  if (!logged_in_) {
    if (login_view_)
      login_view_->setGeometry(QRect(QPoint(0, 0), login_view_->sizeHint().expandedTo(QSize())));
    return;
  }
  const bool bar_visible = message_bar_ && !message_bar_->isHidden();
  const ClientLayout layout =
      ComputeClientLayout(size(), bar_visible, bar_visible ? message_bar_->sizeHint().height() : 0);
  if (top_bar_) top_bar_->setGeometry(layout.top_bar);
  if (left_panel_) left_panel_->setGeometry(layout.left_panel);
  if (bar_visible) message_bar_->setGeometry(layout.message_bar);
  if (page_container_) page_container_->setGeometry(layout.page_container);
  if (border_) border_->setGeometry(layout.border);
  if (photo_overlay_) photo_overlay_->setGeometry(layout.full);
}

void BrindleClientView::OnAccount(const std::wstring& account_type, const std::wstring& login_id,
                                  int64 user_id) {}

void BrindleClientView::OnProfile(const std::wstring& display_name, const std::wstring& email,
                                  const std::wstring& mobile, bool male) {
  SetTitle(MainWindowTitle(QString::fromStdWString(display_name)));
}

// A view without a parent is its own window; the title is then only kept for title().
void BrindleClientView::SetTitle(const QString& title) {
  title_ = title;
  if (QWidget* top = window(); top != this) top->setWindowTitle(title_);
}

void BrindleClientView::resizeEvent(QResizeEvent* event) { Layout(); }

// These two events tell of the bar itself being shown or hidden, not of the whole window, so
// hiding the window causes no layout. Returning false lets the bar still handle the event.
bool BrindleClientView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == message_bar_ &&
      (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
    Layout();
  return false;
}

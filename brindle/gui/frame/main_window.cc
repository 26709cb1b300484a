/*
 * Builds the frameless main window around its client view and decides what closing it and pressing
 * its borders do. The hub creates and destroys it; in between, a user close passes through
 * closeEvent, which asks the hub and then the shell commands before quit_ ends the UI loop. Mouse
 * events on the native window reach eventFilter before the panes, and the hit codes from the
 * client view become resize edges and cursors there.
 */
#include "brindle/gui/frame/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "base/message_loop.h"
#include "brindle/gui/frame/brindle_client_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/main_window_layout.h"
#include "brindle/gui/frame/operation_failure_messages.h"
#include "brindle/gui/frame/window_placement.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "core/runtime/brindle_thread.h"

namespace {

bool HasLocalFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  // One local file is enough: a drag with a web link and a file on disk is taken.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return true;
  return false;
}

}  // namespace

MainWindow::MainWindow(const PageContext& context, bool relogin)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      context_(context),
      client_view_(nullptr),
      quit_([context] {
        // The commands are looked up when the close runs, since the controller may come or go
        // after the window is made.
        if (ShellCommands* commands = context.commands())
          commands->QuitUiLoop();
        else
          BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, MessageLoop::QuitClosure());
      }) {
  // Only a user close ends the program, never the last window closing.
  setAttribute(Qt::WA_QuitOnClose, false);
  setAcceptDrops(true);
  setMinimumSize(kMainWindowMinWidth, kMainWindowMinHeight);
  const QIcon icon = context_.theme()->GetIcon(kWindowIcon);
  if (!icon.isNull()) setWindowIcon(icon);
  QScreen* screen = QGuiApplication::primaryScreen();
  setGeometry(InitialMainWindowBounds(screen ? screen->geometry().size()
                                             : QSize(kMainWindowMinWidth, kMainWindowMinHeight)));
  client_view_ = new BrindleClientView(context_, relogin, this);
  client_view_->setGeometry(rect());
  failure_messages_ = std::make_unique<OperationFailureMessages>(
      context_.data().operation_results(), context_.hub(), *context_.theme());
  setWindowTitle(client_view_->title());
  // The borders are the window's: its native window's mouse events are seen
  // before any pane's.
  create();
  // windowHandle() is null until create() has made the native window, so the filter can only be
  // installed after it.
  if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
}

MainWindow::~MainWindow() {
  // Ends before the client view, in the reverse order of making.
  failure_messages_.reset();
  if (QWindow* handle = windowHandle()) handle->removeEventFilter(this);
  // The client view and its panes leave the view registry now, before a
  // successor registers.
  delete client_view_;
}

void MainWindow::CloseForRelogin() {
  closing_for_relogin_ = true;
  hide();
}

bool MainWindow::IsMaximized() { return isMaximized(); }

void MainWindow::SavePlacement() {
  SaveWindowPlacement(context_.data().configuration(), this, isMaximized());
}

void MainWindow::RestorePlacement() {
  ApplySavedWindowPlacement(context_.data().configuration(), this);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closing_for_relogin_) {
    // The log-out decided it and the data layer is stopped: no question.
    event->accept();
    return;
  }
  // An open photo detail stops the close before the controller is asked.
  if (!context_.hub()->IsPhotoDetailHidden()) {
    event->ignore();
    return;
  }
  ShellCommands* commands = context_.commands();
  if (commands && !commands->RequestClose(false, false)) {
    // Refused, or the controller asks the user first.
    event->ignore();
    return;
  }
  event->accept();
  // Accepting only hides the window, as WA_QuitOnClose is off; the loop is ended here.
  if (quit_) quit_();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && client_view_ && client_view_->border())
    client_view_->border()->update();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  if (client_view_) client_view_->setGeometry(rect());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (HasLocalFiles(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (HasLocalFiles(event->mimeData())) event->acceptProposedAction();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != windowHandle() || !client_view_) return false;
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove) return false;
  QMouseEvent* mouse = static_cast<QMouseEvent*>(event);
  int code = HIT_NOWHERE;
  // A maximised or full-screen window keeps HIT_NOWHERE, which gives no edges and so neither a
  // resize nor a resize cursor.
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    code = client_view_->HitTest(client_view_->mapFrom(this, mouse->position().toPoint()));
  const Qt::Edges edges = ResizeEdgesForHitCode(code);
  if (event->type() == QEvent::MouseMove) {
    // With a button held a drag is under way, and the cursor is left as it is.
    if (mouse->buttons() != Qt::NoButton) return false;
    if (edges) {
      setCursor(CursorForHitCode(code));
      resize_cursor_set_ = true;
    } else if (resize_cursor_set_) {
      // Only a cursor set above is taken back, once, on the first move off the border.
      unsetCursor();
      resize_cursor_set_ = false;
    }
    return false;
  }
  if (!edges || mouse->button() != Qt::LeftButton) return false;
  windowHandle()->startSystemResize(edges);
  // True keeps the press from the panes; every other path returns false, so moves, other buttons
  // and presses off the border still reach them.
  return true;
}

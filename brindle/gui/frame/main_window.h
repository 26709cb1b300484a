#ifndef BRINDLE_GUI_FRAME_MAIN_WINDOW_H_
#define BRINDLE_GUI_FRAME_MAIN_WINDOW_H_

#include <functional>
#include <memory>

#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/frame/main_ui_interfaces.h"
#include "brindle/gui/frame/page_context.h"

class BrindleClientView;
class OperationFailureMessages;

// The program's one top-level window: frameless, its top bar is the caption
// and the window itself does the resize borders. It holds the client view
// (the login view first, the panes after the log-in) over its whole area.
// Made by the main-UI hub through the maker start-up enters in the registry
// of makers it hands the hub:
//
//   makers->SetMainWindow([context](bool relogin) {
//     return std::make_unique<MainWindow>(context, relogin);
//   });
//   context.hub()->CreateMainWindow(false);  // makes and shows it
//
// Closing: a user close runs only while the photo detail is hidden and the
// shell's RequestClose(false, false) (PageContext::commands()) allows it; it
// hides the window and ends the UI loop. A close for a re-login (CloseForRelogin, from
// the hub) only hides the window; the hub destroys it before the next one.
// The window never quits the application as the last window closed.
//
// The window keeps its placement in the program's settings (SavePlacement,
// asked by the shell's close and log-out; RestorePlacement after the
// log-in), and tells the user of every change the service refuses while it
// lives (OperationFailureMessages).
class MainWindow : public QWidget, public MainWindowInterface {
 public:
  typedef std::function<void()> QuitHandler;

  // |context| goes on to the client view and its panes.
  MainWindow(const PageContext& context, bool relogin);
  ~MainWindow() override;

  BrindleClientView* client_view() const { return client_view_; }
  bool closing_for_relogin() const { return closing_for_relogin_; }

  // Replaces what a user close runs to end the UI loop (by default: the UI
  // thread's loop is told to quit).
  void SetQuitHandlerForTesting(QuitHandler handler) { quit_ = std::move(handler); }

  // MainWindowInterface.
  QWidget* GetWidget() override { return this; }
  void CloseForRelogin() override;
  bool IsMaximized() override;
  void SavePlacement() override;
  void RestorePlacement() override;

  // The resize borders: presses in the edges and corners start a system
  // resize before the panes see them; hovering there sets the cursor.
  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // File drops are taken and start nothing.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  const PageContext context_;
  BrindleClientView* client_view_;
  std::unique_ptr<OperationFailureMessages> failure_messages_;
  bool closing_for_relogin_ = false;
  bool resize_cursor_set_ = false;
  QuitHandler quit_;

  DISALLOW_COPY_AND_ASSIGN(MainWindow);
};

#endif  // BRINDLE_GUI_FRAME_MAIN_WINDOW_H_

#ifndef BRINDLE_GUI_FRAME_VIEW_MAKERS_H_
#define BRINDLE_GUI_FRAME_VIEW_MAKERS_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/gui/frame/main_panes.h"
#include "brindle/gui/frame/main_ui_interfaces.h"

class AppPageFactory;
class QWidget;

// Makes the login pane as a child of |client|, covering it; |relogin|: the
// window made after a log-out (no automatic log-in).
typedef std::function<QWidget*(QWidget* client, bool relogin, LoginDoneHandler on_login_done)>
    LoginPaneMaker;
// Makes the notice for an import that took |imported| of |asked| files and
// refused |refused|; shown as an in-window dialog.
typedef std::function<QWidget*(int32 asked, int32 imported,
                               const scoped_refptr<RefusedFileList>& refused)>
    UnsupportedFilesViewMaker;

// The one registry of how the program's views are made: the main window, its
// panes (login view, top bar, photo overlay), the pages of the page
// navigator, and the views the shell shows (the login pane, the notice of
// refused files). The program root (brindle/shell/program_root.h) owns the
// program's one; the shell's registration (RegisterShellViewFactories) fills
// it once at start-up, before the first main window; tests put their own
// makers in it. The parts that make views (the hub, the client view, the
// navigator, the controller) only read it.
//
// An empty maker means nothing is made; the panes then use their stand-ins
// (main_panes.h). A new registry is empty. UI thread only.
class ViewMakers {
 public:
  ViewMakers();
  ~ViewMakers();

  // Pages: a second registration under an id replaces the first. A factory
  // handed by pointer is not owned (a test's); one handed over is kept for
  // the registry's life.
  void SetPageFactory(const std::string& page_id, AppPageFactory* factory);
  void SetPageFactory(const std::string& page_id, std::unique_ptr<AppPageFactory> factory);
  // Null without one.
  AppPageFactory* page_factory(const std::string& page_id) const;

  void SetMainWindow(MainWindowFactory maker) { main_window_ = std::move(maker); }
  void SetLoginView(LoginViewFactory maker) { login_view_ = std::move(maker); }
  void SetTopBar(TopBarFactory maker) { top_bar_ = std::move(maker); }
  void SetPhotoOverlay(PhotoOverlayFactory maker) { photo_overlay_ = std::move(maker); }
  void SetLoginPane(LoginPaneMaker maker) { login_pane_ = std::move(maker); }
  void SetUnsupportedFilesView(UnsupportedFilesViewMaker maker) {
    unsupported_files_view_ = std::move(maker);
  }

  const MainWindowFactory& main_window() const { return main_window_; }
  const LoginViewFactory& login_view() const { return login_view_; }
  const TopBarFactory& top_bar() const { return top_bar_; }
  const PhotoOverlayFactory& photo_overlay() const { return photo_overlay_; }

  // Null without a maker.
  QWidget* MakeLoginPane(QWidget* client, bool relogin, LoginDoneHandler on_login_done) const;
  QWidget* MakeUnsupportedFilesView(int32 asked, int32 imported,
                                    const scoped_refptr<RefusedFileList>& refused) const;

 private:
  std::map<std::string, AppPageFactory*> page_factories_;
  std::map<std::string, std::unique_ptr<AppPageFactory>> owned_page_factories_;
  MainWindowFactory main_window_;
  LoginViewFactory login_view_;
  TopBarFactory top_bar_;
  PhotoOverlayFactory photo_overlay_;
  LoginPaneMaker login_pane_;
  UnsupportedFilesViewMaker unsupported_files_view_;

  DISALLOW_COPY_AND_ASSIGN(ViewMakers);
};

#endif  // BRINDLE_GUI_FRAME_VIEW_MAKERS_H_

// Fakes of the navigation and hub tests: pages that log what the navigator
// does to them, a page host, and a main window whose parts register under
// their view ids. The navigator and the hub, made with their parts, are the
// test root's (ProgramRoot), as in the program.

#ifndef TESTS_GUI_NAV_NAV_TEST_UTIL_H_
#define TESTS_GUI_NAV_NAV_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/main_ui_interfaces.h"
#include "brindle/gui/frame/page_container_view.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/scoped_program_config.h"

class MainUIHub;

class ConfigurationModel;

namespace nav_test {

typedef std::vector<std::string> Log;

// Runs the deleteLater()s posted so far.
void RunDeferredDeletes();

// Saves |widget|'s offscreen render as <artefact folder>/<name>.png; true
// when written.
bool SaveArtefact(QWidget* widget, const QString& name);

// A page that logs "<name>.<call>" into |log|; its button (when clicked)
// runs |on_click|.
class FakePage : public QWidget, public AppPage {
 public:
  FakePage(const std::string& name, bool keep_alive, Log* log);
  ~FakePage() override;

  bool ShouldKeepAlive() override { return keep_alive_; }
  void WillShow() override;
  void DidShow() override;
  void SetParams(const NavigationParams* params) override;
  QWidget* GetView() override { return this; }

  QAbstractButton* button() const { return button_; }
  std::function<void()> on_click;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  bool keep_alive_;
  Log* log_;
  QAbstractButton* button_;
};

// Makes FakePages (or none) and counts them.
class FakePageFactory : public AppPageFactory {
 public:
  FakePageFactory(const std::string& name, bool keep_alive, Log* log, bool yields = true)
      : name_(name), keep_alive_(keep_alive), log_(log), yields_(yields) {}
  AppPage* Create() override;

  int created = 0;
  FakePage* last = nullptr;

 private:
  std::string name_;
  bool keep_alive_;
  Log* log_;
  bool yields_;
};

// The photo list page's part the page container calls; records the photos.
class LocatingPage : public FakePage, public LocatablePhotoPage {
 public:
  explicit LocatingPage(Log* log) : FakePage("photos", false, log) {}
  bool LocatePhoto(const UniqueID& photo) override {
    located.push_back(photo);
    return true;
  }
  std::vector<UniqueID> located;
};

class LocatingPageFactory : public AppPageFactory {
 public:
  explicit LocatingPageFactory(Log* log) : log_(log) {}
  AppPage* Create() override { return last = new LocatingPage(log_); }
  LocatingPage* last = nullptr;

 private:
  Log* log_;
};

// A page host that logs "host.Show(<name>)" / "host.Hide(<name>)".
class FakeHost : public QWidget, public PageHost {
 public:
  explicit FakeHost(Log* log) : log_(log) {}
  void ShowPageView(QWidget* view) override;
  void HidePageView(QWidget* view) override;

 private:
  Log* log_;
};

class RecordingNavigatorObserver : public PageNavigatorObserver {
 public:
  // "<id>:<command>" for each call.
  void OnNavigate(const std::string& page_id, const NavigationParams* params) override;
  Log seen;
  bool saw_null = false;
};

// A plain widget registered under |id| in |views| for its lifetime.
class RegisteredPane : public QWidget {
 public:
  RegisteredPane(ViewRegistry* views, int id, QWidget* parent);

 private:
  ScopedViewRegistration registration_;
};

class FakeOverlay : public RegisteredPane, public PhotoOverlayInterface {
 public:
  FakeOverlay(ViewRegistry* views, QWidget* parent);
  void ShowOverlay() override;
  void HideOverlay() override;
  void GetCurrentPhoto(UniqueID* album, UniqueID* photo) override;

  Log calls;
  UniqueID album;
  UniqueID photo;
};

class FakeExifPanel : public RegisteredPane, public ExifPanelInterface {
 public:
  FakeExifPanel(ViewRegistry* views, QWidget* parent);
  void SetPhotoId(const UniqueID& photo) override { photos.push_back(photo); }
  std::vector<UniqueID> photos;
};

// The main window's client view: registered as 15, with its dialog stack.
class FakeClientView : public QWidget {
 public:
  FakeClientView(ViewRegistry* views, QWidget* parent);
  ConstrainedDialogStack* stack() const { return stack_; }

 private:
  ConstrainedDialogStack* stack_;
  ScopedViewRegistration registration_;
};

// A main window: the client view and, when |logged_in|, the panes in the
// client view's order (overlay with its EXIF panel, left panel, page
// container, message bar, top bar), 1000 x 700; its parts register in the
// views of |root|, its page container shows the pages of |root|'s navigator.
class FakeMainWindow : public QWidget, public MainWindowInterface {
 public:
  FakeMainWindow(ProgramRoot* root, bool relogin, bool logged_in);
  ~FakeMainWindow() override;

  QWidget* GetWidget() override { return this; }
  void CloseForRelogin() override;
  bool IsMaximized() override { return maximized; }
  // As the program's window, in |settings| (nothing without them).
  void SavePlacement() override;
  void RestorePlacement() override;

  bool relogin;
  bool maximized = false;
  ConfigurationModel* settings = nullptr;
  bool closing_for_relogin = false;
  FakeClientView* client = nullptr;
  FakeOverlay* overlay = nullptr;
  FakeExifPanel* exif = nullptr;
  RegisteredPane* left = nullptr;
  PageContainerView* container = nullptr;
  RegisteredPane* message_bar = nullptr;
  RegisteredPane* top_bar = nullptr;
};

// What a page finds in the program, for page tests over the program's
// modules: the program's settings files, the main-UI hub over a
// FakeMainWindow, and the page navigator on a FakeHost logging into |log|.
// Made once the modules are up; gone (the navigator's host let go of)
// before they shut down.
class ProgramPageWorld {
 public:
  ProgramPageWorld(ProgramRoot* root, Log* log);
  ~ProgramPageWorld();

  MainUIHub* hub() const { return hub_; }
  FakeMainWindow* window() const { return window_; }

 private:
  ProgramRoot* const root_;
  std::unique_ptr<gui_test::ScopedProgramConfig> config_;
  MainUIHub* hub_ = nullptr;
  FakeMainWindow* window_ = nullptr;
  std::unique_ptr<FakeHost> host_;
};

// A shown, active window whose client view fills it and has a dialog stack.
class DialogWindowTest : public gui_test::QtLoopTest {
 protected:
  // |client| (taken over by the window) or, when null, a plain widget.
  void MakeWindow(const QSize& size, QWidget* client = nullptr);
  void TearDown() override;

  std::unique_ptr<QWidget> window_;
  QWidget* client_ = nullptr;
  ConstrainedDialogStack* stack_ = nullptr;
};

}  // namespace nav_test

#endif  // TESTS_GUI_NAV_NAV_TEST_UTIL_H_

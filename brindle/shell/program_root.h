#ifndef BRINDLE_SHELL_PROGRAM_ROOT_H_
#define BRINDLE_SHELL_PROGRAM_ROOT_H_

// The program root: the one owner of every long-lived part of the GUI
// program. Each part is a member, built by the root's constructor with what
// it uses, in the order the members are declared below, and ended in the
// reverse order. Nothing below the root looks a part up: each is handed
// what it uses (pages their PageContext, the controller its
// ControllerParts, the modules their data layer).
//
// What is made when (RunApplication, app_main.h, makes the root right
// after the exit-time manager, before the profile's lock; nothing of it
// starts a thread, opens a file or shows a window):
//
//   data owner   the owner of the data layer's parts (DataLayerOwner,
//                core/context/data_layer_owner.h): its context, transport,
//                event hub and process-long managers, and the signed-in
//                user's session while the data layer runs
//   settings     "data/config.json" beside the executable (ServiceSettings;
//                read on the first ask)
//   theme        the images and fonts (BrindleThemeProvider)
//   dialogs      the queue of app-modal dialogs (AppModalDialogQueue): the
//                first-run cache folder dialog, the info boxes
//   data layer   the seam to the data layer (DataLayer): the program's own
//                RealDataLayer over the data owner's registry and context,
//                or the one the options hand in (tests' fakes)
//   modules      the GUI data modules (GuiDataManager) over that layer;
//                started by the controller's Init (which starts the data
//                layer), stopped by its Shutdown
//   slide show   the photo detail's current photo and its neighbours
//                (SlideShowController over the albums module)
//   views        the registry of the window's views (ViewRegistry)
//   makers       the registry of makers (ViewMakers): empty until the
//                shell's registration fills it (RegisterShellViewFactories)
//   navigator    the page navigator (PageNavigator), making pages with the
//                makers; the pages live until log-out or until it ends
//   hub          the main-UI hub (MainUIHub) over the navigator, the makers,
//                the dialogs, the views, the slide show and the modules'
//                contacts; owns the main window from InitMainUI on
//   controller   the WorkflowController, made from controller_parts() by the
//                options' maker (none without one: page tests), the hub's
//                ShellCommands while it lives
//
// What outlives what: each part outlives every part declared after it. So
// the controller goes first, then the hub with the main window (its views
// leave the view registry and its pages tell the navigator as they go),
// then the navigator with the pages still alive (they stop observing the
// modules), then the makers with the page factories, the registry, the
// slide show, the modules, the data layer, the dialogs still queued, the
// theme, the settings and the data owner. Work posted to thread 0 may hold the controller:
// thread 0's loop ends before the root does.
//
// What ends at log-out: the controller's Logout stops the modules (and the
// data layer), the hub destroys the pages and the main window, and the
// controller starts the modules again and makes a new main window. Every
// part of the root stays; the per-user managers of the data layer go and
// come back with it.
//
// UI thread only.

#include <functional>
#include <memory>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/controls/app_modal_dialog.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/controller_parts.h"
#include "brindle/shell/service_settings.h"
#include "core/context/data_layer_owner.h"

class DataLayer;
class RealDataLayer;
class WorkflowController;

class ProgramRoot {
 public:
  // Makes the controller from the parts it is handed.
  using ControllerMaker =
      std::function<scoped_refptr<WorkflowController>(const ControllerParts& parts)>;

  // What the root is built with; the program's are the defaults.
  struct Options {
    // The data layer (not owned; it outlives the root); null: the root's
    // own over the data layer's services.
    DataLayer* data_layer = nullptr;
    // Makes the GUI data modules (not owned; used while the root is made);
    // null: the program's own.
    GuiDataManager::ModuleFactory* modules = nullptr;
    // Makes the controller; empty: no controller (the pages then have no
    // shell commands).
    ControllerMaker make_controller;
    // The remembered passwords (not owned; it outlives the root); null: the
    // desktop keyring.
    Brindle::PasswordKeyring* keyring = nullptr;
    // Theme images decoded beforehand (not owned; it outlives the root);
    // null: the theme decodes every image itself.
    ThemeImageWarmup* theme_images = nullptr;
  };

  // The program's: its own data layer and modules, no controller.
  ProgramRoot();
  explicit ProgramRoot(const Options& options);
  ~ProgramRoot();

  Brindle::DataLayerOwner* data_owner() { return &data_owner_; }
  ServiceSettings* settings() { return &settings_; }
  BrindleThemeProvider* theme() { return &theme_; }
  AppModalDialogQueue* dialogs() { return &dialogs_; }
  DataLayer* data_layer() const { return data_layer_; }
  GuiDataManager* modules() { return &modules_; }
  SlideShowController* slide_show() { return &slide_show_; }
  ViewRegistry* views() { return &views_; }
  ViewMakers* makers() { return &makers_; }
  PageNavigator* navigator() { return &navigator_; }
  MainUIHub* hub() { return &hub_; }
  // Null without a controller.
  WorkflowController* controller() const { return controller_.get(); }

  // What the pages, the window and its panes are made from.
  PageContext page_context();
  // What a controller works through (the root's own is made from these).
  ControllerParts controller_parts();

 private:
  Brindle::DataLayerOwner data_owner_;
  ServiceSettings settings_;
  BrindleThemeProvider theme_;
  AppModalDialogQueue dialogs_;
  const std::unique_ptr<RealDataLayer> own_data_layer_;
  DataLayer* const data_layer_;
  GuiDataManager modules_;
  SlideShowController slide_show_;
  ViewRegistry views_;
  ViewMakers makers_;
  PageNavigator navigator_;
  MainUIHub hub_;
  const scoped_refptr<WorkflowController> controller_;

  DISALLOW_COPY_AND_ASSIGN(ProgramRoot);
};

#endif  // BRINDLE_SHELL_PROGRAM_ROOT_H_

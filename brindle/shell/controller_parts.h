#ifndef BRINDLE_SHELL_CONTROLLER_PARTS_H_
#define BRINDLE_SHELL_CONTROLLER_PARTS_H_

#include "brindle/shell/update_service.h"

class BrindleThemeProvider;
class GuiDataManager;
class MainUIHub;
class ServiceSettings;
class ViewMakers;
class ViewRegistry;

// What the WorkflowController works through, handed to it when it is made:
// the deployment's settings file ("data/config.json"), the theme of the
// messages it shows, the GUI data modules' owner, the registry of the
// window's views it observes, the registry of makers, the main-UI hub and
// what the self-updater talks through. The program root hands it the
// program's (ProgramRoot::controller_parts, program_root.h); tests hand it
// their root's. None may be null.
//
// Lifetime: all outlive the controller. The program root owns them and
// releases the controller before any of them.
struct ControllerParts {
  ServiceSettings* settings = nullptr;
  BrindleThemeProvider* theme = nullptr;
  GuiDataManager* modules = nullptr;
  ViewRegistry* views = nullptr;
  ViewMakers* makers = nullptr;
  MainUIHub* hub = nullptr;
  brindle_update::UpdateSource update_source;
};

#endif  // BRINDLE_SHELL_CONTROLLER_PARTS_H_

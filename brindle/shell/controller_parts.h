#ifndef BRINDLE_SHELL_CONTROLLER_PARTS_H_
#define BRINDLE_SHELL_CONTROLLER_PARTS_H_

class GuiDataManager;
class MainUIHub;
class ViewMakers;

// What the WorkflowController works through, handed to it when it is made:
// the GUI data modules' owner, the main-UI hub (already handed its parts)
// and the registry of makers. Start-up hands it the program's
// (ProgramControllerParts, brindle/shell/app_page_factories.h); tests hand
// it theirs. None may be null.
//
// Lifetime: all three outlive the controller. The program's are singletons
// ended by the exit-time manager after the controller is released.
struct ControllerParts {
  GuiDataManager* modules = nullptr;
  MainUIHub* hub = nullptr;
  ViewMakers* makers = nullptr;
};

#endif  // BRINDLE_SHELL_CONTROLLER_PARTS_H_

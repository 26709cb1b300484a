#ifndef BRINDLE_SHELL_APP_PAGE_FACTORIES_H_
#define BRINDLE_SHELL_APP_PAGE_FACTORIES_H_

#include <string>

#include "brindle/gui/frame/page_context.h"
#include "brindle/shell/controller_parts.h"

// Enters the factory of every page of the main window in the registry of
// makers (through RegisterPageFactory); RegisterShellViewFactories calls it
// once at start-up, before the first main window: the pages live in a static
// library, whose unreferenced static initialisers the linker would drop, so
// registration is this one explicit call.
//
// Each page is made from the program's page context (ProgramPageContext),
// taken anew at every registration.
void RegisterAppPageFactories();

// The program's theme provider: the only place that fetches the provider's
// process-wide instance. The shell hands it down from here (in
// ProgramPageContext, and to what the shell makes itself).
BrindleThemeProvider* ProgramTheme();

// The program's page navigator, handed the registry of makers it makes its
// pages with.
PageNavigator* ProgramNavigator();

// The program's main-UI hub, handed its parts: the program's navigator, the
// registry of makers and the queue of app-modal dialogs. The navigator is
// asked last: made after the hub when it is new, it is destroyed before it.
// Tests set the hub up through it, too.
MainUIHub* ProgramHub();

// Enters |factory| under |page_id| through the program's navigator:
// start-up's and the tests' way to enter a page's factory.
void RegisterPageFactory(const std::string& page_id, AppPageFactory* factory);

// The context the program's pages are made from: the theme provider, the
// main-UI hub, the page navigator, the data door over the GUI data modules
// and the program's slide show. Tests make pages from it, too.
PageContext ProgramPageContext();

// The program's parts of the WorkflowController, asked in the order the
// controller used to take them, so that its singletons are made (and ended)
// in the same order: the GUI data modules, the hub with its parts
// (ProgramHub), the registry of makers (the navigator's).
ControllerParts ProgramControllerParts();

// The program's slide show (the photo detail's current photo and its
// neighbours, over the albums model), owned here and ended by the exit-time
// manager before the modules it reads; the controller hands it to the hub.
SlideShowController* ProgramSlideShow();

#endif  // BRINDLE_SHELL_APP_PAGE_FACTORIES_H_

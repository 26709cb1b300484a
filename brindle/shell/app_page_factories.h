#ifndef BRINDLE_SHELL_APP_PAGE_FACTORIES_H_
#define BRINDLE_SHELL_APP_PAGE_FACTORIES_H_

#include "brindle/gui/frame/page_context.h"

class ViewMakers;

// Enters the factory of every page of the main window in |makers|, each
// making its pages from |context| (the program root's page context);
// RegisterShellViewFactories calls it once at start-up, before the first
// main window: the pages live in a static library, whose unreferenced static
// initialisers the linker would drop, so registration is this one explicit
// call. |makers| keeps the factories.
void RegisterAppPageFactories(ViewMakers* makers, const PageContext& context);

#endif  // BRINDLE_SHELL_APP_PAGE_FACTORIES_H_

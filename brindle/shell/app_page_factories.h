#ifndef BRINDLE_SHELL_APP_PAGE_FACTORIES_H_
#define BRINDLE_SHELL_APP_PAGE_FACTORIES_H_

// Enters the factory of every page of the main window in the registry of
// makers (through RegisterPageFactory); RegisterShellViewFactories calls it
// once at start-up, before the first main window: the pages live in a static
// library, whose unreferenced static initialisers the linker would drop, so
// registration is this one explicit call.
void RegisterAppPageFactories();

#endif  // BRINDLE_SHELL_APP_PAGE_FACTORIES_H_

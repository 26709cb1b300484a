#ifndef BRINDLE_SHELL_SHELL_VIEW_FACTORIES_H_
#define BRINDLE_SHELL_SHELL_VIEW_FACTORIES_H_

// Start-up: hands the main-UI hub its main window factory and registers the
// shell's view makers (brindle/shell/shell_views.h). Called once, before the first
// main window is made.
void RegisterShellViewFactories();

#endif  // BRINDLE_SHELL_SHELL_VIEW_FACTORIES_H_

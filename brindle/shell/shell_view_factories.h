#ifndef BRINDLE_SHELL_SHELL_VIEW_FACTORIES_H_
#define BRINDLE_SHELL_SHELL_VIEW_FACTORIES_H_

// The composition root: fills the registry of makers
// (brindle/gui/frame/view_makers.h) with the program's pages, main window,
// panes and the views the shell shows. Called once at start-up, before the
// first main window is made.
void RegisterShellViewFactories();

#endif  // BRINDLE_SHELL_SHELL_VIEW_FACTORIES_H_

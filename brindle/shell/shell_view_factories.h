#ifndef BRINDLE_SHELL_SHELL_VIEW_FACTORIES_H_
#define BRINDLE_SHELL_SHELL_VIEW_FACTORIES_H_

#include "brindle/gui/frame/page_context.h"

class ViewMakers;

// The shell's registration: fills |makers| (brindle/gui/frame/view_makers.h)
// with the program's pages, main window, panes and the views the shell
// shows, all made from |context|. Start-up calls it once with the program
// root's (program_root.h), before the first main window is made.
void RegisterShellViewFactories(ViewMakers* makers, const PageContext& context);

#endif  // BRINDLE_SHELL_SHELL_VIEW_FACTORIES_H_

#ifndef BRINDLE_APP_MAIN_H_
#define BRINDLE_APP_MAIN_H_

#include "base/ref_counted.h"

class WorkflowController;

// The program's start-up, UI loop and shut-down.
//
// main (brindle/program/brindle_main.cc) installs the crash hook, starts
// logging, makes the QApplication and calls RunApplication. Then, in order:
// the exit-time manager, the controller, the view makers, the first-run
// cache folder dialog, thread 0 ("Brindle_Main") on the Qt loop, the
// controller's Init and InitMainUI, the loop. The loop ends only when the
// user closes the main window, or on SIGTERM / SIGINT, which close it the
// same way without the transfers question. After the loop: the main window
// is destroyed, the controller shuts the data layer down, thread 0 leaves
// the thread table and its loop goes, the controller is released, the
// exit-time manager destroys the singletons.
class AppShellHooks {
 public:
  virtual ~AppShellHooks() {}
  // Each step as it is taken, named as in the list above.
  virtual void OnStep(const char* step) {}
  // The controller (default: the program's own).
  virtual scoped_refptr<WorkflowController> CreateController();
  // Registers how the main window and the shell's views are made (default:
  // RegisterShellViewFactories).
  virtual void RegisterViews();
  // The main window exists; the loop is about to run.
  virtual void OnMainUIReady() {}
};

// Needs the QApplication; runs on the main thread. Returns the exit code (0).
int RunApplication(AppShellHooks* hooks);

// The whole program: the crash hook (before any other thread starts: only
// this thread gets the alternate signal stack), "log.txt" beside the
// executable (paths come from /proc/self/exe, never from argv), the
// QApplication, then RunApplication. |hooks| may be null.
int RunProgram(int argc, char** argv, AppShellHooks* hooks);

#endif  // BRINDLE_APP_MAIN_H_

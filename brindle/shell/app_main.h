#ifndef BRINDLE_SHELL_APP_MAIN_H_
#define BRINDLE_SHELL_APP_MAIN_H_

#include <optional>
#include <string>

#include <QString>

#include "base/file_path.h"
#include "base/ref_counted.h"
#include "brindle/data/ProfileConfig.h"
#include "brindle/shell/controller_parts.h"
#include "core/cache/cache_notice.h"

class DataLayer;
namespace Brindle {
class PasswordKeyring;
}
class ProgramRoot;
class ThemeImageWarmup;
class WorkflowController;

// What the user answers about a "profile.json" that cannot be read.
enum class UnreadableProfileAnswer {
  kUseNamedFolder,  // the folder the file names
  kChooseAgain,     // the first-run folder dialog
  kQuit,
};

// The program's start-up, UI loop and shut-down.
//
// main (brindle/program/brindle_main.cc) installs the crash hook, makes the
// QApplication and calls RunApplication. Then, in order: the exit-time
// manager, the program root with the controller (program_root.h), the view
// makers, the profile's lock
// (ProfileLock: the product folder, then a "profile.json" that cannot be
// read shown to the user and answered, then the first-run cache folder
// dialog, then the data folder, which the program keeps for its life), the
// log (started anew only now, so that a second start leaves the running
// program's log alone; until then lines go to stderr only), thread 0
// ("Brindle_Main") on the Qt loop, the controller's Init and InitMainUI,
// the loop. A profile another program holds ends the start after telling
// the user: nothing of the log, the data layer or the main window is made.
// The loop ends only when the
// user closes the main window, or on SIGTERM / SIGINT, which close it the
// same way without the transfers question. After the loop: the main window
// is destroyed, the controller shuts the data layer down, thread 0 leaves
// the thread table and its loop goes, the root ends (the controller first,
// "controller released" once the root is gone), the exit-time manager
// destroys the data layer's managers.
class AppShellHooks {
 public:
  virtual ~AppShellHooks() {}
  // Each step as it is taken, named as in the list above.
  virtual void OnStep(const char* step) {}
  // The data layer the program talks to (not owned; it outlives the run);
  // default null: the program root's own over the data layer's services.
  virtual DataLayer* GetDataLayer() { return nullptr; }
  // The keyring of remembered passwords (not owned; it outlives the run);
  // default null: the desktop keyring.
  virtual Brindle::PasswordKeyring* GetKeyring() { return nullptr; }
  // The controller, made by the root from its parts (default: the
  // program's own).
  virtual scoped_refptr<WorkflowController> CreateController(const ControllerParts& parts);
  // Registers how the main window and the shell's views are made in the
  // root's makers (default: RegisterShellViewFactories with the root's page
  // context).
  virtual void RegisterViews(ProgramRoot* root);
  // The main window exists; the loop is about to run.
  virtual void OnMainUIReady() {}
  // Another program holds the profile in |folder| (default: tells the user
  // in a box in the program's look and returns once it is closed).
  virtual void OnProfileInUse(const FilePath& folder);
  // "profile.json" (|file|) cannot be read for |problem|; |named| is the
  // folder its text names, empty when none can be made out. Asked before any
  // folder is chosen (default: a box in the program's look with the
  // answers).
  virtual UnreadableProfileAnswer OnUnreadableProfile(const FilePath& file, ProfileProblem problem,
                                                      const FilePath& named);
  // The photo cache could not keep |not_kept| when the program ended
  // (default: tells the user in a box in the program's look, the words of
  // the log-out's).
  virtual void OnWritesNotKept(const cache::NotKept& not_kept);

  // The root of the program RunApplication runs, from the root's making to
  // its end (null otherwise): the default boxes wear its theme and go
  // through its queue of app-modal dialogs.
  ProgramRoot* program_root() const { return program_root_; }
  void set_program_root(ProgramRoot* root) { program_root_ = root; }

 private:
  ProgramRoot* program_root_ = nullptr;
};

// What the user is told when another program holds |folder|: the product
// folder, which holds the local cache settings (|settings_folder|), or the
// cache folder they name.
QString ProfileInUseText(const FilePath& folder, bool settings_folder);

// The exit code of a start refused because another program holds the
// profile.
inline constexpr int kExitProfileInUse = 3;
// The exit code of a start the user ended because "profile.json" cannot be
// read (or could not be moved out of the way to choose again).
inline constexpr int kExitProfileUnreadable = 4;

// Needs the QApplication; runs on the main thread. Returns the exit code:
// 0, kExitProfileInUse or kExitProfileUnreadable. |log_file|: the log
// started once the profile is locked (the step "log started"; empty:
// "log.txt" beside the executable); none: no log file (tests).
int RunApplication(AppShellHooks* hooks, const std::optional<std::string>& log_file = std::nullopt,
                   ThemeImageWarmup* theme_images = nullptr);

// The whole program: the crash hook (before any other thread starts: only
// this thread gets the alternate signal stack), the QApplication, then
// RunApplication with "log.txt" beside the executable (paths come from
// /proc/self/exe, never from argv). |hooks| may be null.
int RunProgram(int argc, char** argv, AppShellHooks* hooks);

#endif  // BRINDLE_SHELL_APP_MAIN_H_

#ifndef BRINDLE_GUI_FRAME_SHELL_COMMANDS_H_
#define BRINDLE_GUI_FRAME_SHELL_COMMANDS_H_

#include <string>

// What the pages and the window ask of the program's shell: the flows that
// are the shell's (the close question, the end of the loop, the log-out)
// and what the shell reads for them (the page addresses). The workflow
// controller implements it and hands itself to the main-UI hub
// (MainUIHub::SetCommands); pages reach it through their context
// (PageContext::commands), which is null without a controller, so every
// caller tests it. UI thread only.
class ShellCommands {
 public:
  // Whether the main window may close now; false while the user is asked.
  virtual bool RequestClose(bool logout, bool force) = 0;
  // Ends the program's UI loop (after a granted close).
  virtual void QuitUiLoop() = 0;
  // Logs out (`force`: without the transfers question).
  virtual void Logout(bool force) = 0;
  // The web page address under `key` of the program's page-address file;
  // false when there is none.
  virtual bool GetConfigString(const std::string& key, std::wstring* value) = 0;

 protected:
  virtual ~ShellCommands() {}
};

#endif  // BRINDLE_GUI_FRAME_SHELL_COMMANDS_H_

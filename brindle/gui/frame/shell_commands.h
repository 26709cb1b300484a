#ifndef BRINDLE_GUI_FRAME_SHELL_COMMANDS_H_
#define BRINDLE_GUI_FRAME_SHELL_COMMANDS_H_

#include <string>
#include <vector>

#include "core/unique_id.h"

class QRect;

// What the pages and the window ask of the program's shell: the commands
// that need the shell's flows (native dialogs, the close question, the
// log-out) and what the shell reads for them (page addresses, the window
// placement). The workflow controller implements it and hands itself to the
// main-UI hub (MainUIHub::SetCommands); pages reach it through their context
// (PageContext::commands), which is null without a controller, so every
// caller tests it. UI thread only.
class ShellCommands {
 public:
  // Opens the photo detail on `photo` of `album`.
  virtual void ShowPhoto(const UniqueID& album, const UniqueID& photo) = 0;
  // Lets the user choose image files for upload into `album` (the album
  // shown now when unset or null).
  virtual void ImportPhotos(const UniqueID& album) = 0;
  // Asks for a folder and exports the album there.
  virtual void ExportAlbum(const UniqueID& album) = 0;
  // Exports the photos (none: the album shown now).
  virtual void ExportPhotos(const std::vector<UniqueID>& photos) = 0;
  // Whether the main window may close now; false while the user is asked.
  virtual bool RequestClose(bool logout, bool force) = 0;
  // Ends the program's UI loop (after a granted close).
  virtual void QuitUiLoop() = 0;
  // Logs out (`force`: without the transfers question).
  virtual void Logout(bool force) = 0;
  // The saved window placement; a missing value reads as 0 / false.
  virtual void LoadWindowPlacement(QRect* rect, bool* maximized) = 0;
  // The web page address under `key` of the program's page-address file;
  // false when there is none.
  virtual bool GetConfigString(const std::string& key, std::wstring* value) = 0;

 protected:
  virtual ~ShellCommands() {}
};

#endif  // BRINDLE_GUI_FRAME_SHELL_COMMANDS_H_

#ifndef BRINDLE_WORKFLOW_CONTROLLER_H_
#define BRINDLE_WORKFLOW_CONTROLLER_H_

#include <memory>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/unique_id.h"

class JsonConfigFile;
class QRect;

// The application's controller on the UI thread, between the windows and
// the GUI data modules. One per process: whoever starts the program makes
// it, everyone else reaches it through GetInstance.
class WorkflowController : public base::RefCountedThreadSafe<WorkflowController> {
 public:
  WorkflowController();

  // The controller, or null (a failed check) before it is made or after it
  // is gone.
  static WorkflowController* GetInstance();

  // The program's version.
  static std::wstring GetVersion();

  // A contact list arrived from a synchronisation: the pages that show
  // contacts and the activity log read again.
  virtual void OnRefresh();

  // Reads "data/config.json" beside the executable on the first call;
  // whether it loaded.
  bool LoadConfig();
  // The web page address under |key| ("register_url", "findback_url",
  // "verify_mobile_url", "manage_korvex_url", "manage_mirvel_url"); false
  // when the file did not load or holds no such string. Open an address only
  // when it is http or https, through the desktop's URL opener.
  bool GetConfigString(const std::string& key, std::wstring* value);

  // --- Window placement and the close question ---
  // Stores the main window's bounds and maximised state in the system
  // settings ("window_x", "window_y", "window_width", "window_height",
  // "window_maximized"); nothing without a main window.
  void SaveWindowPlacement();
  // Reads them back into what is given; a missing value reads as 0 / false.
  void LoadWindowPlacement(QRect* rect, bool* maximized);
  // Whether the main window may close now (|logout|: for a log-out). Forced,
  // or with no upload or download running, it saves the placement and
  // answers true; otherwise it asks the user and answers false, the answer
  // going to OnCloseConfirmed.
  bool RequestClose(bool logout, bool force);
  // The close question's answer: Cancel (or any other way the question
  // closed) keeps the program running; OK quits, the placement saved first.
  void OnCloseConfirmed(bool result);
  bool logout_pending() const { return logout_pending_; }

 protected:
  friend class base::RefCountedThreadSafe<WorkflowController>;
  virtual ~WorkflowController();

  // Ends the program's UI loop (thread 0's running loop).
  virtual void QuitUiLoop();

 private:
  std::unique_ptr<JsonConfigFile> page_addresses_;
  // The close question now shown belongs to a log-out.
  bool logout_pending_ = false;

  DISALLOW_COPY_AND_ASSIGN(WorkflowController);

  // --- Imports and exports (workflow_controller_transfers.cc) ---
 public:
  // Asks for a folder (starting at the last one, "export_path") and exports
  // the album there, remembering the folder. Nothing for an unset or null
  // id, or when the user cancels.
  void ExportAlbum(const UniqueID& album);
  // No photo: the album shown now is exported as by ExportAlbum (without one
  // the user is told to pick an album). One photo: a save dialog starting
  // with the photo's name; the photo's extension is added to a chosen name
  // without it. Several: a folder, then every photo into it.
  void ExportPhotos(const std::vector<UniqueID>& photos);
  // Lets the user choose image files and queues them for upload into the
  // album (the album shown now when |album| is unset or null); nothing
  // without an album or a file.
  void ImportPhotos(const UniqueID& album);
};

#endif  // BRINDLE_WORKFLOW_CONTROLLER_H_

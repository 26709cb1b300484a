#ifndef BRINDLE_WORKFLOW_CONTROLLER_H_
#define BRINDLE_WORKFLOW_CONTROLLER_H_

#include <memory>
#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"

class JsonConfigFile;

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

 protected:
  friend class base::RefCountedThreadSafe<WorkflowController>;
  virtual ~WorkflowController();

 private:
  std::unique_ptr<JsonConfigFile> page_addresses_;

  DISALLOW_COPY_AND_ASSIGN(WorkflowController);
};

#endif  // BRINDLE_WORKFLOW_CONTROLLER_H_

#ifndef BRINDLE_SHELL_SERVICE_SETTINGS_H_
#define BRINDLE_SHELL_SERVICE_SETTINGS_H_

#include <memory>
#include <string>

#include "base/basictypes.h"

class JsonConfigFile;

// The deployment's settings file, "data/config.json" beside the executable:
// the web page addresses ("register_url", "findback_url",
// "verify_mobile_url", "manage_korvex_url", "manage_mirvel_url") and the
// service's settings the pages read (brindle/gui/frame/deployment_settings.h).
// Read once, on the first Load or GetString; a file that appears or changes
// later is not seen. The program root owns the program's one
// (program_root.h) and hands it to the workflow controller, which answers
// the pages through it (WorkflowController::LoadConfig and GetConfigString).
// UI thread.
class ServiceSettings {
 public:
  ServiceSettings();
  ~ServiceSettings();

  // Reads the file on the first call; whether it loaded.
  bool Load();
  // The string under `key`; false when the file did not load or holds no
  // such string. Open an address only when it is http or https, through the
  // desktop's URL opener.
  bool GetString(const std::string& key, std::wstring* value);

 private:
  std::unique_ptr<JsonConfigFile> file_;

  DISALLOW_COPY_AND_ASSIGN(ServiceSettings);
};

#endif  // BRINDLE_SHELL_SERVICE_SETTINGS_H_

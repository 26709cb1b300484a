// The update installer behind Installer/setup.
//
// Installs a verified update package only into an updatable layout:
//
//   <root>/current   -> <version>          (a link with a relative name)
//   <root>/<version>/                      the running program folder
//                    Installer/setup
//                    data/ProviderConfig.json (holds "update_public_key")
//
// The payload is unpacked into <root>/<new>.partial (regular files and
// folders only; absolute names, "..", links and devices refuse the whole
// package), the settings files of <version>/data/ are copied in, the folder
// is renamed to <root>/<new> and "current" is swapped to it atomically. The
// old folder stays; a failure leaves "current" as it was.

#ifndef BRINDLE_INSTALLER_INSTALLER_H_
#define BRINDLE_INSTALLER_INSTALLER_H_

#include <string>

namespace installer {

enum ExitCode {
  kInstalled = 0,
  kNotUpdatable = 3,   // not an updatable layout (build tree, system package)
  kBadPackage = 4,     // verification failed or a refused member
  kInstallFailed = 5,  // a file system step failed
  kUsage = 64,
};

// |program_folder| is the folder the installer belongs to (the parent of
// its "Installer" folder); |archive| the package.
ExitCode InstallUpdate(const std::string& program_folder, const std::string& archive,
                       std::string* error);

}  // namespace installer

#endif  // BRINDLE_INSTALLER_INSTALLER_H_

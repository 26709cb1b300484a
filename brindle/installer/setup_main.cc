// Installer/setup: installs an update package into the layout it belongs to.
//
//   setup --quiet --install-archive=PATH
//
// Exit codes: 0 installed; 3 not an updatable layout; 4 the package was
// refused; 5 installing failed; 64 bad arguments.

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "brindle/installer/installer.h"

int main(int argc, char** argv) {
  std::string archive;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--quiet")
      quiet = true;
    else if (arg.rfind("--install-archive=", 0) == 0)
      archive = arg.substr(18);
    else
      return installer::kUsage;
  }
  if (archive.empty() || archive[0] != '/') return installer::kUsage;
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return installer::kNotUpdatable;
  std::string path(exe, static_cast<size_t>(n));
  // <program folder>/Installer/setup
  std::string installer_folder = path.substr(0, path.rfind('/'));
  std::string program_folder = installer_folder.substr(0, installer_folder.rfind('/'));
  std::string error;
  installer::ExitCode code = installer::InstallUpdate(program_folder, archive, &error);
  if (code != installer::kInstalled && !quiet) std::fprintf(stderr, "setup: %s\n", error.c_str());
  return code;
}

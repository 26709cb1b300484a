#include "base/session_bus.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace base {

namespace {

// The address that makes the bus library refuse at once (it knows no such
// transport); other programs that read it take it for "no bus" too.
constexpr char kDisabledAddress[] = "disabled:";

// Where the bus library runs its launcher from: its own folder first, then
// the PATH.
constexpr char kLibraryLauncher[] = "/usr/bin/dbus-launch";
constexpr char kLauncherName[] = "dbus-launch";

bool IsSet(const char* value) { return value && *value; }

bool LauncherInstalled() {
  if (access(kLibraryLauncher, X_OK) == 0) return true;
  // With no PATH, execvp's own.
  const char* path = getenv("PATH");
  std::string_view rest(path ? path : "/bin:/usr/bin");
  while (true) {
    const size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    // An empty entry is the working folder, as for execvp.
    if (folder.empty()) folder = ".";
    if (access((folder + "/" + kLauncherName).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

SessionBusReach ReachSessionBus() {
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (IsSet(address)) {
    return std::string_view(address) == kDisabledAddress ? SessionBusReach::kFails
                                                         : SessionBusReach::kConnects;
  }
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (IsSet(runtime) && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0)
    return SessionBusReach::kConnects;
  return IsSet(getenv("DISPLAY")) ? SessionBusReach::kForks : SessionBusReach::kFails;
}

bool HasSessionBus() { return ReachSessionBus() == SessionBusReach::kConnects; }

void LeaveOutFutileBusLaunch() {
  if (ReachSessionBus() == SessionBusReach::kForks && !LauncherInstalled())
    setenv("DBUS_SESSION_BUS_ADDRESS", kDisabledAddress, 1);
}

}  // namespace base

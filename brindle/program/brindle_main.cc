// The brindle executable.

#include <QApplication>

#include "base/logging.h"
#include "brindle/app_main.h"
#include "brindle/brindle_version.h"
#include "brindle/crash_handler.h"

int main(int argc, char** argv) {
  // Before any other thread starts: only this thread gets the alternate
  // signal stack. Paths come from /proc/self/exe, never from argv.
  crash::InstallCrashHandler(brindle::kVersion);
  // "log.txt" beside the executable, the old one deleted.
  logging::InitLogging();

  QApplication app(argc, argv);
  // Only the user's close ends the loop, never the last window hidden for a
  // re-login.
  QApplication::setQuitOnLastWindowClosed(false);
  const int result = RunApplication(nullptr);
  return result;
}

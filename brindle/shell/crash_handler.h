// The crash hook: a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
// the last also for std::terminate, pure virtual calls and fortify
// failures) writes a short text record and starts the crash reporter.
//
// Everything the signal handler needs is prepared by the install call: the
// record folder is opened, the record's name is chosen, the backtrace code
// is loaded and the reporter's argument vector is built. The handler itself
// only makes async-signal-safe calls on an alternate stack: it creates the
// record (O_EXCL, O_NOFOLLOW, mode 0600), writes the version, signal and
// code, fault address, thread id and name, time, backtrace and the memory
// map (/proc/self/maps; no memory contents), starts the reporter without
// waiting for it, and lets the process die by the original signal.
//
// The reporter is run as
//   <reporter> --ver=<version> --user=_unknown [<record path>]
// with only the standard descriptors open; without a record (the folder or
// the file could not be made) the path is left out.

#ifndef BRINDLE_SHELL_CRASH_HANDLER_H_
#define BRINDLE_SHELL_CRASH_HANDLER_H_

#include <string>

namespace crash {

struct CrashHandlerSettings {
  std::string version;
  // Absolute path of the reporter program.
  std::string reporter_path;
  // Folder of the records; created (mode 0700) when missing.
  std::string record_folder;
};

// The reporter beside the running executable (/proc/self/exe), and the
// record folder $XDG_STATE_HOME/Driftframe/crashes (default
// ~/.local/state/Driftframe/crashes).
std::string DefaultReporterPath();
std::string DefaultRecordFolder();

// Installs the handlers with the default reporter and folder. Returns false
// when the handlers could not be installed; a folder that cannot be made
// only costs the record (the reporter still runs).
bool InstallCrashHandler(const std::string& version);
bool InstallCrashHandlerWith(const CrashHandlerSettings& settings);

// The record path chosen at install ("" without a usable folder).
std::string CrashRecordPath();

}  // namespace crash

#endif  // BRINDLE_SHELL_CRASH_HANDLER_H_

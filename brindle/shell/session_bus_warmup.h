#ifndef BRINDLE_SHELL_SESSION_BUS_WARMUP_H_
#define BRINDLE_SHELL_SESSION_BUS_WARMUP_H_

#include <functional>
#include <thread>

#include "base/basictypes.h"

// Makes the process's connection to the user's session bus on a thread of
// its own from the start-up's beginning, so that thread 0 finds it made
// (or failed) when Qt's accessibility bridge asks for it at the first
// accessibility update of the start-up, instead of waiting there for it.
//
// Qt keeps one session-bus connection for the process, made at the first
// QDBusConnection::sessionBus() whatever thread asks, and keeps a failed
// one too: a later ask gets the same answer at once. The bridge then uses
// the made connection exactly as if it had made it itself, so accessibility
// works as before where the desktop has a bus.
//
// Where no bus is there to connect to, the bus library may fork the process
// to launch one (base::ReachSessionBus()), the ask thread 0 would otherwise
// wait for. Where such a fork beside the start-up's busy threads is not safe
// for the child (base::kForkBesideBusyThreadsIsSafe), nothing is asked here
// and the bridge asks when it first needs the bus, as it did before.
//
// |asked| runs on the warm-up's thread once the connection is made or has
// failed, so after any fork for a launch; never where nothing is asked.
//
// Made right after the QApplication, never before: Qt takes the first
// thread that uses it for the program's main thread, and that must be
// thread 0. Finish() (or the destructor) waits for the thread and must be
// called before the application is destroyed.
class SessionBusWarmup {
 public:
  explicit SessionBusWarmup(std::function<void()> asked = nullptr);
  ~SessionBusWarmup();

  void Finish();

 private:
  std::thread thread_;

  DISALLOW_COPY_AND_ASSIGN(SessionBusWarmup);
};

#endif  // BRINDLE_SHELL_SESSION_BUS_WARMUP_H_

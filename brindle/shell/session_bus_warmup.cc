#include "brindle/shell/session_bus_warmup.h"

#include <pthread.h>

#include <QCoreApplication>
#include <QDBusConnection>

#include "base/logging.h"
#include "base/session_bus.h"

SessionBusWarmup::SessionBusWarmup(std::function<void()> asked) {
  // Thread 0 has made the application, so it is Qt's main thread.
  CHECK(QCoreApplication::instance());
  if (base::ReachSessionBus() == base::SessionBusReach::kForks &&
      !base::kForkBesideBusyThreadsIsSafe)
    return;
  thread_ = std::thread([asked = std::move(asked)] {
    pthread_setname_np(pthread_self(), "SessionBus");
    // Qt keeps the connection, made or failed, for the process.
    (void)QDBusConnection::sessionBus();
    if (asked) asked();
  });
}

SessionBusWarmup::~SessionBusWarmup() { Finish(); }

void SessionBusWarmup::Finish() {
  if (thread_.joinable()) thread_.join();
}

#include "brindle/shell/session_bus_warmup.h"

#include <pthread.h>

#include <QDBusConnection>

SessionBusWarmup::SessionBusWarmup()
    : thread_([] {
        pthread_setname_np(pthread_self(), "SessionBus");
        // Qt keeps the connection, made or failed, for the process.
        (void)QDBusConnection::sessionBus();
      }) {}

SessionBusWarmup::~SessionBusWarmup() { Finish(); }

void SessionBusWarmup::Finish() {
  if (thread_.joinable()) thread_.join();
}

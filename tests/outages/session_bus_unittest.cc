// The session bus connected beside the start-up keeps accessibility
// working: on a desktop with a session bus and an accessibility bus, the
// connection made on the warm-up thread as the application starts is the one
// Qt's accessibility bridge (made on thread 0 at the first accessibility
// update) uses, and accessibility turns on.
//
// The program's order in a process of its own (Qt keeps one session-bus
// connection for the process): a session bus of the test's own
// (dbus-daemon), the warm-up, the application on an X server of its own
// (run_on_xvfb.sh; the bridge is the xcb platform's), then the cases.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QLabel>
#include <QThread>

#include "brindle/shell/session_bus_warmup.h"
#include "gtest/gtest.h"

extern char** environ;

namespace {

// The session bus's address, once its daemon runs.
std::string g_bus_address;

// The accessibility bus service as a desktop has it: it says accessibility
// is on and hands out the address of the accessibility bus (here the session
// bus itself). It answers on a thread of its own, as the desktop's service
// does in a process of its own: the bridge asks some of it blocking thread 0.
class FakeAccessibilityBus : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return QString(); }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() == QLatin1String("org.a11y.Bus") &&
        message.member() == QLatin1String("GetAddress")) {
      return connection.send(message.createReply(QString::fromStdString(g_bus_address)));
    }
    // org.a11y.Status's IsEnabled and ScreenReaderEnabled.
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
        message.member() == QLatin1String("Get")) {
      return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
    }
    return false;
  }
};

TEST(SessionBusWarmup, AccessibilityTurnsOnOverTheConnectionMadeBesideTheStartUp) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());

  QThread service_thread;
  service_thread.start();
  FakeAccessibilityBus service;
  service.moveToThread(&service_thread);
  QDBusConnection service_connection =
      QDBusConnection::connectToBus(QString::fromStdString(g_bus_address), "fake-a11y-bus");
  ASSERT_TRUE(service_connection.isConnected());
  ASSERT_TRUE(service_connection.registerVirtualObject("/org/a11y/bus", &service));
  ASSERT_TRUE(service_connection.registerService("org.a11y.Bus"));

  // The first accessibility update makes the bridge; it finds the service
  // on the session bus and connects to the accessibility bus it names. The
  // deadline only bounds a failure.
  QLabel label;
  label.setText("Brindle");
  const QDeadlineTimer deadline(60000);
  while (!QAccessible::isActive() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_TRUE(QAccessible::isActive());

  service_connection.unregisterObject("/org/a11y/bus");
  QDBusConnection::disconnectFromBus("fake-a11y-bus");
  service_thread.quit();
  service_thread.wait();
}

// Starts a session bus of the test's own: its pid, or -1.
pid_t StartBus() {
  int address_pipe[2];
  if (pipe(address_pipe) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, address_pipe[0]);
  const std::string print = "--print-address=" + std::to_string(address_pipe[1]);
  const char* argv[] = {"dbus-daemon", "--session",   "--nofork",
                        "--nopidfile", print.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(address_pipe[1]);
  if (spawned != 0) {
    close(address_pipe[0]);
    return -1;
  }
  // The daemon writes its address once it takes connections.
  FILE* in = fdopen(address_pipe[0], "r");
  char line[1024] = {0};
  if (!in || !fgets(line, sizeof(line), in)) {
    if (in) fclose(in);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  fclose(in);
  g_bus_address = line;
  while (!g_bus_address.empty() && g_bus_address.back() == '\n') g_bus_address.pop_back();
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const pid_t bus = StartBus();
  if (bus < 0) {
    std::fprintf(stderr, "dbus-daemon did not start (scripts/install-deps.sh installs it)\n");
    return 1;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", g_bus_address.c_str(), 1);
  // Only the session bus tells where the accessibility bus is.
  unsetenv("AT_SPI_BUS_ADDRESS");
  unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
  int result = 1;
  {
    // As the program starts: the bus connected beside the application, and
    // connected by the time thread 0 first needs it.
    QApplication app(argc, argv);
    SessionBusWarmup session_bus_warmup;
    session_bus_warmup.Finish();
    result = RUN_ALL_TESTS();
  }
  kill(bus, SIGTERM);
  waitpid(bus, nullptr, 0);
  return result;
}

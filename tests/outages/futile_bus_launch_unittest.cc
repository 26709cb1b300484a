// Where the desktop has no session bus and no launcher is installed, the
// bus library's launch of a bus for the process could only fail, after a
// fork of the whole process (the asking thread waits for the child, and
// every page written after it is copied). The start-up tells the library
// the bus is disabled instead: the warm-up's ask and every later one fail
// at once, with no fork, and the program still finds no bus.
//
// In a process of its own (Qt keeps one session-bus connection for the
// process): no bus address in the environment, a runtime folder with no bus
// in it, an X display (run_on_xvfb.sh: the bus library launches only for
// one), and a PATH with no launcher on it. Where the system has the bus
// library's own launcher, the launch is the desktop's to make and the
// no-fork case is skipped.

#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QDBusConnection>

#include "base/session_bus.h"
#include "brindle/shell/session_bus_warmup.h"
#include "gtest/gtest.h"

namespace {

using base::SessionBusReach;

std::string g_folder;
std::string g_empty_bin;
std::atomic<int> g_forks{0};

constexpr char kLibraryLauncher[] = "/usr/bin/dbus-launch";

// The environment the cases change, set back after each.
class FutileBusLaunchTest : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
    setenv("PATH", g_empty_bin.c_str(), 1);
  }
  void TearDown() override { SetUp(); }

  static std::string Runtime() { return g_folder + "/runtime"; }
};

TEST_F(FutileBusLaunchTest, TheReachFollowsTheEnvironment) {
  const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  ASSERT_FALSE(display.empty());
  const std::string socket = Runtime() + "/bus";
  const struct {
    const char* address;  // nullptr: unset
    bool socket;
    bool display;
    SessionBusReach reach;
  } cases[] = {
      {"unix:path=/nonexistent/bus", false, true, SessionBusReach::kConnects},
      {"unix:path=/nonexistent/bus", false, false, SessionBusReach::kConnects},
      {nullptr, true, true, SessionBusReach::kConnects},
      {"", true, false, SessionBusReach::kConnects},
      {nullptr, false, true, SessionBusReach::kForks},
      {"", false, true, SessionBusReach::kForks},
      {nullptr, false, false, SessionBusReach::kFails},
      {"disabled:", false, true, SessionBusReach::kFails},
      {"disabled:", true, true, SessionBusReach::kFails},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.address ? c.address : "(unset)") << " socket " << c.socket
                                    << " display " << c.display);
    if (c.address) {
      setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    if (c.socket) {
      FILE* bus = std::fopen(socket.c_str(), "w");
      ASSERT_TRUE(bus);
      std::fclose(bus);
    }
    if (!c.display) unsetenv("DISPLAY");
    EXPECT_EQ(base::ReachSessionBus(), c.reach);
    EXPECT_EQ(base::HasSessionBus(), c.reach == SessionBusReach::kConnects);
    unlink(socket.c_str());
    setenv("DISPLAY", display.c_str(), 1);
  }
}

// A launcher on the PATH is the library's to run, and a bus that can be
// reached or a library that fails without forking is left alone.
TEST_F(FutileBusLaunchTest, OnlyALaunchWithNothingToRunIsLeftOut) {
  const std::string with_launcher = g_folder + "/bin";
  ASSERT_EQ(mkdir(with_launcher.c_str(), 0700), 0);
  const std::string launcher = with_launcher + "/dbus-launch";
  FILE* out = std::fopen(launcher.c_str(), "w");
  ASSERT_TRUE(out);
  std::fprintf(out, "#!/bin/sh\nexit 1\n");
  std::fclose(out);
  ASSERT_EQ(chmod(launcher.c_str(), 0755), 0);

  setenv("PATH", (g_empty_bin + ":" + with_launcher).c_str(), 1);
  base::LeaveOutFutileBusLaunch();
  EXPECT_EQ(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  EXPECT_EQ(base::ReachSessionBus(), SessionBusReach::kForks);

  setenv("PATH", g_empty_bin.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  base::LeaveOutFutileBusLaunch();
  EXPECT_STREQ(getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/nonexistent/bus");

  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string display = getenv("DISPLAY");
  unsetenv("DISPLAY");
  base::LeaveOutFutileBusLaunch();
  EXPECT_EQ(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  setenv("DISPLAY", display.c_str(), 1);

  unlink(launcher.c_str());
  rmdir(with_launcher.c_str());
}

// Last: it leaves the process's connection failed.
TEST_F(FutileBusLaunchTest, NothingForksWhereNoLauncherIsInstalled) {
  if (access(kLibraryLauncher, X_OK) == 0)
    GTEST_SKIP() << kLibraryLauncher << " is installed: the launch may find a bus";
  ASSERT_EQ(base::ReachSessionBus(), SessionBusReach::kForks);
  base::LeaveOutFutileBusLaunch();
  EXPECT_EQ(base::ReachSessionBus(), SessionBusReach::kFails);
  // The keyring still finds no bus.
  EXPECT_FALSE(base::HasSessionBus());
  // Nothing forks, so the warm-up asks in every build.
  int told = 0;
  {
    SessionBusWarmup warmup([&] { ++told; });
    warmup.Finish();
  }
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
  EXPECT_EQ(g_forks.load(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  char folder[] = "/tmp/brindle-futile-bus.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  g_folder = folder;
  g_empty_bin = g_folder + "/empty-bin";
  if (mkdir(g_empty_bin.c_str(), 0700) != 0 || mkdir((g_folder + "/runtime").c_str(), 0700) != 0)
    return 1;
  pthread_atfork([] { ++g_forks; }, nullptr, nullptr);
  int result = 1;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  rmdir(g_empty_bin.c_str());
  rmdir((g_folder + "/runtime").c_str());
  rmdir(g_folder.c_str());
  return result;
}

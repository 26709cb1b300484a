// Where the desktop has no session bus, the bus library launches one when
// asked: it forks the process and runs a launcher. The start-up's warm-up
// asks off thread 0 only where such a fork beside busy threads is safe for
// the child; in the address sanitizer's build it is not (the child waited
// forever on an allocator lock held at the fork, and the program hung at
// its end waiting for the warm-up), and there nothing is asked.
//
// In a process of its own (Qt keeps one session-bus connection for the
// process): no bus address in the environment, a runtime folder with no bus
// in it, an X display (run_on_xvfb.sh: the bus library launches only for
// one), and a launcher of the test's own first on the PATH that leaves a
// mark when run.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <QApplication>

#include "base/session_bus.h"
#include "brindle/shell/session_bus_warmup.h"
#include "gtest/gtest.h"

namespace {

std::string g_folder;

std::string LauncherMark() { return g_folder + "/launcher-ran"; }

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(NoSessionBusTest, TheWarmUpAsksForABusOnlyWhereTheForkIsSafe) {
  ASSERT_FALSE(base::HasSessionBus());
  // Told once the ask is over: after the launcher ran, where it runs.
  int told = 0;
  bool launched_when_told = false;
  {
    SessionBusWarmup warmup([&] {
      ++told;
      launched_when_told = Exists(LauncherMark());
    });
    warmup.Finish();
  }
  EXPECT_EQ(Exists(LauncherMark()), base::kForkBesideBusyThreadsIsSafe);
  EXPECT_EQ(told, base::kForkBesideBusyThreadsIsSafe ? 1 : 0);
  EXPECT_EQ(launched_when_told, base::kForkBesideBusyThreadsIsSafe);
}

// With a bus address or a bus socket, the check says so (the warm-up and
// the keyring then connect).
TEST(NoSessionBusTest, ABusIsKnownFromTheEnvironmentOrTheRuntimeFolder) {
  const std::string runtime = g_folder + "/runtime";
  EXPECT_FALSE(base::HasSessionBus());
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  EXPECT_TRUE(base::HasSessionBus());
  setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
  EXPECT_FALSE(base::HasSessionBus());
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  FILE* bus = std::fopen((runtime + "/bus").c_str(), "w");
  ASSERT_TRUE(bus);
  std::fclose(bus);
  EXPECT_TRUE(base::HasSessionBus());
  unlink((runtime + "/bus").c_str());
  EXPECT_FALSE(base::HasSessionBus());
}

bool WriteLauncher(const std::string& folder) {
  const std::string path = folder + "/dbus-launch";
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return false;
  std::fprintf(out, "#!/bin/sh\n: > '%s'\nexit 1\n", LauncherMark().c_str());
  std::fclose(out);
  return chmod(path.c_str(), 0755) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  char folder[] = "/tmp/brindle-no-bus.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  g_folder = folder;
  const std::string bin = g_folder + "/bin";
  const std::string runtime = g_folder + "/runtime";
  if (mkdir(bin.c_str(), 0700) != 0 || mkdir(runtime.c_str(), 0700) != 0 || !WriteLauncher(bin))
    return 1;
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const char* path = getenv("PATH");
  setenv("PATH", (bin + (path ? ":" + std::string(path) : std::string())).c_str(), 1);
  int result = 1;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  unlink(LauncherMark().c_str());
  unlink((bin + "/dbus-launch").c_str());
  rmdir(bin.c_str());
  rmdir(runtime.c_str());
  rmdir(g_folder.c_str());
  return result;
}

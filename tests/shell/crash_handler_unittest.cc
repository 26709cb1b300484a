/*
 * Crashes a separate program on purpose and checks what is left behind: the signal it died by, the
 * record file, and the arguments and descriptors its reporter started with. The crash needs a
 * process of its own because it ends the one it happens in. Each run forks and executes the child,
 * reads the record path from its stdout until end of file, then reaps it. The reporter is a
 * different process that waitpid does not cover, so the tests poll for the file the stub writes.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/shell/shell_test_util.h"

namespace {

using shell_test::Exists;
using shell_test::ReadFile;
using shell_test::ReadStubRecord;
using shell_test::StubRecord;
using shell_test::WaitFor;

class CrashHandlerTest : public shell_test::TempDirTest {
 protected:
  // Runs the crash child in |mode| with $XDG_STATE_HOME at |state_home|;
  // returns its wait status and what it printed (the record path).
  int RunChild(const std::string& mode, const std::string& state_home, std::string* printed) {
    // This replaces the whole environment, so nothing set for the test run reaches the child.
    std::vector<std::string> env_text = {"XDG_STATE_HOME=" + state_home,
                                         "STUB_RECORD=" + StubRecordPath(),
                                         "ASAN_OPTIONS=detect_leaks=0"};
    std::vector<char*> env;
    // The pointers lead into env_text, which must stay unchanged until execve has copied the
    // strings.
    for (std::string& entry : env_text) env.push_back(entry.data());
    env.push_back(nullptr);
    std::string child = CRASH_CHILD_PATH;
    std::string reporter = STUB_PROGRAM_PATH;
    std::vector<char*> argv = {child.data(), const_cast<char*>(mode.c_str()), reporter.data(),
                               nullptr};
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    pid_t pid = fork();
    if (pid == 0) {
      // Once stdout is the pipe, both original ends are closed so that the reporter cannot inherit
      // them through the child.
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      execve(argv[0], argv.data(), env.data());
      // Reached only if execve fails; _exit skips the test program's exit handlers and leaves its
      // copied stdio buffers unflushed.
      _exit(127);
    }
    // While the parent holds a write end, the read loop below would never see end of file.
    close(fds[1]);
    printed->clear();
    char c;
    while (read(fds[0], &c, 1) == 1)
      if (c != '\n') printed->push_back(c);
    close(fds[0]);
    int status = 0;
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    return status;
  }

  std::string StubRecordPath() const { return temp_ + "/reporter-args.txt"; }
};

struct CrashCase {
  const char* mode;
  int signal;
  const char* signal_text;
};

TEST_F(CrashHandlerTest, EachCrashWritesARecordStartsTheReporterAndDiesByItsSignal) {
  // terminate and pure-virtual both end in abort, hence SIGABRT for three of the four.
  const CrashCase kCases[] = {
      {"segv", SIGSEGV, "signal: 11 (SIGSEGV)"},
      {"abort", SIGABRT, "signal: 6 (SIGABRT)"},
      {"terminate", SIGABRT, "signal: 6 (SIGABRT)"},
      {"pure-virtual", SIGABRT, "signal: 6 (SIGABRT)"},
  };
  for (const CrashCase& test : kCases) {
    SCOPED_TRACE(test.mode);
    std::string state = temp_ + "/state-" + test.mode;
    // A file left by the previous mode would satisfy the wait below at once.
    unlink(StubRecordPath().c_str());
    std::string record_path;
    int status = RunChild(test.mode, state, &record_path);
    // A child that could not start or install the hook exits with a code such as 127 or 65 instead
    // of a signal.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(test.signal, WTERMSIG(status));

    std::string folder = state + "/Driftframe/crashes";
    ASSERT_EQ(folder + "/", record_path.substr(0, folder.size() + 1));
    struct stat info;
    ASSERT_EQ(0, lstat(folder.c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 07777);
    // lstat does not follow links, so a symbolic link in the record's place would fail the regular
    // file check.
    ASSERT_EQ(0, lstat(record_path.c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(0600u, info.st_mode & 07777);

    std::string record = ReadFile(record_path);
    EXPECT_NE(std::string::npos, record.find("version: 0.7.9.0\n"));
    EXPECT_NE(std::string::npos, record.find(test.signal_text));
    EXPECT_NE(std::string::npos, record.find("fault address: 0x"));
    // The child's segv mode writes to address 16, which is 0x10.
    if (test.signal == SIGSEGV) {
      EXPECT_NE(std::string::npos, record.find("fault address: 0x10\n"));
    }
    EXPECT_NE(std::string::npos, record.find("thread: "));
    EXPECT_NE(std::string::npos, record.find("(crash_child)"));
    EXPECT_NE(std::string::npos, record.find("time: 20"));
    EXPECT_NE(std::string::npos, record.find(" UTC\n"));
    size_t backtrace = record.find("\nbacktrace:\n");
    size_t maps = record.find("\nmaps:\n");
    ASSERT_NE(std::string::npos, backtrace);
    ASSERT_NE(std::string::npos, maps);
    EXPECT_LT(backtrace, maps);
    EXPECT_NE(std::string::npos, record.find("crash_child", backtrace));
    EXPECT_NE(std::string::npos, record.find("[stack]", maps));

    ASSERT_TRUE(WaitFor([this] { return Exists(StubRecordPath()); }));
    StubRecord reporter = ReadStubRecord(StubRecordPath());
    EXPECT_EQ((std::vector<std::string>{STUB_PROGRAM_PATH, "--ver=0.7.9.0", "--user=_unknown",
                                        record_path}),
              reporter.args);
    EXPECT_TRUE(reporter.fds.empty()) << reporter.fds.size() << " descriptors inherited";
  }
}

TEST_F(CrashHandlerTest, WithoutAUsableFolderTheReporterStartsWithoutARecord) {
  // The state home is a file: no folder can be made below it.
  std::string blocker = temp_ + "/not-a-folder";
  shell_test::WriteFile(blocker, "x");
  std::string record_path;
  int status = RunChild("segv", blocker, &record_path);
  // Dying by a signal also shows that the install succeeded without a folder, since the child
  // otherwise returns 65.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGSEGV, WTERMSIG(status));
  EXPECT_EQ("", record_path);
  ASSERT_TRUE(WaitFor([this] { return Exists(StubRecordPath()); }));
  EXPECT_EQ((std::vector<std::string>{STUB_PROGRAM_PATH, "--ver=0.7.9.0", "--user=_unknown"}),
            ReadStubRecord(StubRecordPath()).args);
}

}  // namespace

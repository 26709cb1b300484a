// The lock that keeps a second program off a profile: two holders in one
// process, a holder in another process that is killed, programs started by
// the holder, and what is no regular file at the lock's name.

#include "base/exclusive_file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "brindle/data/data_folder.h"
#include "brindle/profile_lock.h"
#include "gtest/gtest.h"

namespace {

using base::ExclusiveFileLock;

// The environment that turns this test program into a lock holder: the
// child takes the lock on the named file, says "L" (or "F" when it could
// not) and waits on its standard input until it is killed.
const char kChildLockPath[] = "BRINDLE_TEST_LOCK_CHILD_PATH";
// Stands before the child's answer on its standard output.
const char kAnswerMark = '\x01';

// With kChildLockPath set, this program is a lock holder and nothing else:
// it takes the lock, answers, waits on its standard input until it is
// killed (or the input ends) and leaves before any test runs.
struct LockHolderChild {
  LockHolderChild() {
    const char* path = getenv(kChildLockPath);
    if (!path) return;
    ExclusiveFileLock lock;
    const bool locked = lock.TryLock(FilePath(path)) == ExclusiveFileLock::LOCKED;
    const char answer[] = {kAnswerMark, locked ? 'L' : 'F'};
    (void)!write(STDOUT_FILENO, answer, sizeof(answer));
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    _exit(0);
  }
} g_lock_holder_child;

// A child process running this program as a lock holder.
class LockHolderProcess {
 public:
  // Starts the child for |path|; false when it could not be started.
  bool Start(const FilePath& path) {
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return false;
    const std::string self = "/proc/self/exe";
    const std::string env = std::string(kChildLockPath) + "=" + path.value();
    // Everything the child needs is made before the fork: it only execs.
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(const_cast<char*>(env.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(self.c_str()), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    return pid_ > 0;
  }
  // The child's answer: 'L' (locked), 'F' (not), 0 when it ended first.
  // The test runner's own lines go the same way: the answer follows a
  // marker byte.
  char ReadAnswer() {
    char c = 0;
    bool marked = false;
    while (read(stdout_, &c, 1) == 1) {
      if (marked) return c;
      marked = c == kAnswerMark;
    }
    return 0;
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  ~LockHolderProcess() {
    Kill();
    if (stdin_ >= 0) close(stdin_);
    if (stdout_ >= 0) close(stdout_);
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
};

class ExclusiveFileLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(file_util::CreateNewTempDirectory("file_lock", &dir_)); }
  void TearDown() override { file_util::Delete(dir_, true); }

  FilePath dir_;
};

TEST_F(ExclusiveFileLockTest, TwoHoldersInOneProcessExcludeEachOther) {
  const FilePath path = dir_.Append("data.lock");
  ExclusiveFileLock first;
  ASSERT_EQ(ExclusiveFileLock::LOCKED, first.TryLock(path));
  EXPECT_TRUE(first.locked());
  EXPECT_EQ(path, first.path());
  // The holder asking again keeps it.
  EXPECT_EQ(ExclusiveFileLock::LOCKED, first.TryLock(path));
  {
    ExclusiveFileLock second;
    EXPECT_EQ(ExclusiveFileLock::HELD_ELSEWHERE, second.TryLock(path));
    EXPECT_FALSE(second.locked());
    first.Unlock();
    EXPECT_EQ(ExclusiveFileLock::LOCKED, second.TryLock(path));
    EXPECT_EQ(ExclusiveFileLock::HELD_ELSEWHERE, first.TryLock(path));
  }
  // Gone with its holder.
  EXPECT_EQ(ExclusiveFileLock::LOCKED, first.TryLock(path));
  // The file holds nothing to read back.
  int64 size = -1;
  ASSERT_TRUE(file_util::GetFileSize(path, &size));
  EXPECT_EQ(0, size);
}

TEST_F(ExclusiveFileLockTest, ALockIsLetGoWhenItsHolderIsKilled) {
  const FilePath path = dir_.Append("data.lock");
  LockHolderProcess holder;
  ASSERT_TRUE(holder.Start(path));
  ASSERT_EQ('L', holder.ReadAnswer());
  ExclusiveFileLock lock;
  EXPECT_EQ(ExclusiveFileLock::HELD_ELSEWHERE, lock.TryLock(path));
  // A crash or a kill: no clean-up runs, the system lets the lock go.
  holder.Kill();
  EXPECT_EQ(ExclusiveFileLock::LOCKED, lock.TryLock(path));

  // And the other way: the killed one here would be this program.
  LockHolderProcess second;
  ASSERT_TRUE(second.Start(path));
  EXPECT_EQ('F', second.ReadAnswer());
}

TEST_F(ExclusiveFileLockTest, ProgramsStartedByTheHolderDoNotKeepIt) {
  const FilePath path = dir_.Append("data.lock");
  ExclusiveFileLock lock;
  ASSERT_EQ(ExclusiveFileLock::LOCKED, lock.TryLock(path));
  // A helper started while the lock is held (an updater, a crash
  // reporter) outlives the lock's holder here.
  LockHolderProcess helper;
  ASSERT_TRUE(helper.Start(dir_.Append("helper.lock")));
  ASSERT_EQ('L', helper.ReadAnswer());  // it runs: it was started
  lock.Unlock();
  ExclusiveFileLock next;
  EXPECT_EQ(ExclusiveFileLock::LOCKED, next.TryLock(path));
}

TEST_F(ExclusiveFileLockTest, WhatIsNoRegularFileIsNeverUsed) {
  const FilePath target = dir_.Append("target");
  ASSERT_EQ(6, file_util::WriteFile(target, "target", 6));
  const FilePath link = dir_.Append("link.lock");
  ASSERT_EQ(0, symlink(target.value().c_str(), link.value().c_str()));
  const FilePath dangling = dir_.Append("dangling.lock");
  ASSERT_EQ(0, symlink(dir_.Append("nowhere").value().c_str(), dangling.value().c_str()));
  const FilePath fifo = dir_.Append("fifo.lock");
  ASSERT_EQ(0, mkfifo(fifo.value().c_str(), 0600));
  const FilePath folder = dir_.Append("folder.lock");
  ASSERT_TRUE(file_util::CreateDirectory(folder));

  for (const FilePath& path :
       {link, dangling, fifo, folder, dir_.Append("no such folder").Append("a.lock"), FilePath()}) {
    SCOPED_TRACE(path.value());
    ExclusiveFileLock lock;
    EXPECT_EQ(ExclusiveFileLock::FAILED, lock.TryLock(path));
    EXPECT_FALSE(lock.locked());
  }
  std::string contents;
  ASSERT_TRUE(file_util::ReadFileToString(target, &contents));
  EXPECT_EQ("target", contents);
  EXPECT_FALSE(file_util::PathExists(dir_.Append("nowhere")));
}

class ProfileLockTest : public ExclusiveFileLockTest {
 protected:
  void SetUp() override {
    ExclusiveFileLockTest::SetUp();
    ASSERT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, dir_));
  }
  void TearDown() override {
    PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
    ExclusiveFileLockTest::TearDown();
  }
};

TEST_F(ProfileLockTest, TheProductAndTheDataFolderAreEachHeldOnce) {
  const FilePath product = dir_.Append(kProductFolderName);
  const FilePath data = dir_.Append("缓存").Append("data");  // made when missing
  ProfileLock running;
  ASSERT_EQ(ProfileLock::kLocked, running.LockProductFolder());
  // The default data folder is the product folder: one program takes both.
  ASSERT_EQ(ProfileLock::kLocked, running.LockDataFolder(product));
  ASSERT_EQ(ProfileLock::kLocked, running.LockDataFolder(data));
  EXPECT_TRUE(file_util::PathExists(product.Append(ProfileLock::kProductLockName)));
  EXPECT_TRUE(file_util::PathExists(data.Append(ProfileLock::kDataLockName)));

  ProfileLock second;
  EXPECT_EQ(ProfileLock::kInUse, second.LockProductFolder());
  EXPECT_EQ(product, second.folder_in_use());
  EXPECT_EQ(ProfileLock::kInUse, second.LockDataFolder(data));
  EXPECT_EQ(data, second.folder_in_use());
  // A folder that cannot be made cannot be guarded: nothing to tell.
  ASSERT_EQ(4, file_util::WriteFile(dir_.Append("file"), "file", 4));
  EXPECT_EQ(ProfileLock::kUnavailable, second.LockDataFolder(dir_.Append("file").Append("x")));
  {
    ScopedNoLocalAppDataForTesting no_app_data;
    EXPECT_EQ(ProfileLock::kUnavailable, second.LockProductFolder());
  }
}

}  // namespace

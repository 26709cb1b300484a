#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "core/sql/connection.h"
#include "core/sql/statement.h"
#include "gtest/gtest.h"

namespace {

namespace fs = std::filesystem;

// Starts the child with its stdout on a pipe.
pid_t StartChild(const fs::path& folder, int* read_fd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl(CACHE_CRASH_CHILD_PATH, CACHE_CRASH_CHILD_PATH, folder.c_str(), "50", nullptr);
    _exit(127);
  }
  close(fds[1]);
  *read_fd = fds[0];
  return pid;
}

// Reads committed counts until |lines| have arrived; returns the last.
long long ReadCommitted(int fd, int lines) {
  long long last = 0;
  std::string buffer;
  char c;
  while (lines > 0 && read(fd, &c, 1) == 1) {
    if (c == '\n') {
      last = std::stoll(buffer);
      buffer.clear();
      --lines;
    } else {
      buffer.push_back(c);
    }
  }
  return last;
}

TEST(CacheCrashSafetyTest, KilledMidBatchTheDatabaseStaysWholeAndKeepsCommittedWrites) {
  fs::path folder = fs::temp_directory_path() / ("cachecrash_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  std::mt19937 random(12345);
  long long committed_before = 0;
  for (int round = 0; round < 6; ++round) {
    int fd = -1;
    pid_t pid = StartChild(folder, &fd);
    ASSERT_GT(pid, 0);
    // Let it commit a few batches, then kill it a random moment later:
    // usually in the middle of a batch.
    long long committed = ReadCommitted(fd, 1 + static_cast<int>(random() % 4));
    usleep(static_cast<useconds_t>(random() % 20000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Counts printed after our read may still sit in the pipe: take them too.
    long long more = ReadCommitted(fd, 1 << 30);
    close(fd);
    if (more > committed) committed = more;
    ASSERT_GT(committed, 0) << "round " << round;

    sql::Connection db;
    ASSERT_TRUE(db.Open((folder / "photo.db").string()));
    sql::Statement check(db.GetUniqueStatement("PRAGMA integrity_check"));
    ASSERT_TRUE(check.Step());
    EXPECT_EQ("ok", check.ColumnString(0)) << "round " << round;
    sql::Statement count(db.GetUniqueStatement("SELECT COUNT(*) FROM photos"));
    ASSERT_TRUE(count.Step());
    // Every committed write is there (each run starts its ids at 0 again).
    EXPECT_GE(count.ColumnInt64(0), committed) << "round " << round;
    EXPECT_GE(count.ColumnInt64(0), committed_before) << "round " << round;
    committed_before = count.ColumnInt64(0);
  }
  fs::remove_all(folder);
}

}  // namespace

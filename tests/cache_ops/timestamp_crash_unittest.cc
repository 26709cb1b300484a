// Kills a process that stores rows and synchronisation timestamps through the
// cache at random points: the timestamp left in the file must never cover a
// round whose rows are missing.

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

const int kRowsPerRound = 40;

pid_t StartChild(const fs::path& folder, int* read_fd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl(TIMESTAMP_CRASH_CHILD_PATH, TIMESTAMP_CRASH_CHILD_PATH, folder.c_str(),
          std::to_string(kRowsPerRound).c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  *read_fd = fds[0];
  return pid;
}

// Reads committed rounds until |lines| have arrived; returns the last.
long long ReadRounds(int fd, int lines) {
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

TEST(TimestampCrashTest, TheTimestampNeverRunsAheadOfTheRowsItCovers) {
  fs::path folder = fs::temp_directory_path() / ("tscrash_" + std::to_string(getpid()));
  std::mt19937 random(2024);
  for (int run = 0; run < 8; ++run) {
    // A new file each run, so no row of an earlier run can stand in.
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    int fd = -1;
    pid_t pid = StartChild(folder, &fd);
    ASSERT_GT(pid, 0);
    long long committed = ReadRounds(fd, 1 + static_cast<int>(random() % 3));
    usleep(static_cast<useconds_t>(random() % 15000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    long long more = ReadRounds(fd, 1 << 30);
    close(fd);
    if (more > committed) committed = more;
    ASSERT_GT(committed, 0) << "run " << run;

    sql::Connection db;
    ASSERT_TRUE(db.Open((folder / "photo.db").string()));
    sql::Statement check(db.GetUniqueStatement("PRAGMA integrity_check"));
    ASSERT_TRUE(check.Step());
    EXPECT_EQ("ok", check.ColumnString(0)) << "run " << run;
    sql::Statement meta(db.GetUniqueStatement("SELECT value FROM meta WHERE key='PhotoTimestamp'"));
    ASSERT_TRUE(meta.Step()) << "run " << run;
    long long timestamp = meta.ColumnInt64(0);
    EXPECT_GE(timestamp, committed) << "run " << run;
    // Every round up to the timestamp has all its rows.
    sql::Statement rows(
        db.GetUniqueStatement("SELECT COUNT(*) FROM photos WHERE id2 BETWEEN 1 AND ?"));
    rows.BindInt64(0, timestamp);
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(timestamp * kRowsPerRound, rows.ColumnInt64(0))
        << "run " << run << ": timestamp " << timestamp;
  }
  fs::remove_all(folder);
}

}  // namespace

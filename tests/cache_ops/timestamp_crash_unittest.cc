// Kills a process that stores rows and synchronisation timestamps through the
// cache at random points: the timestamp left in the file must never cover a
// round whose rows are missing.

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "core/sql/connection.h"
#include "core/sql/statement.h"
#include "gtest/gtest.h"
#include "tests/common/crash_child.h"

namespace {

namespace fs = std::filesystem;

const int kRowsPerRound = 40;

TEST(TimestampCrashTest, TheTimestampNeverRunsAheadOfTheRowsItCovers) {
  fs::path folder = fs::temp_directory_path() / ("tscrash_" + std::to_string(getpid()));
  std::mt19937 random(2024);
  for (int run = 0; run < 8; ++run) {
    // A new file each run, so no row of an earlier run can stand in.
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    int fd = -1;
    pid_t pid = crash_test::StartChild(
        {TIMESTAMP_CRASH_CHILD_PATH, folder.string(), std::to_string(kRowsPerRound)}, &fd);
    ASSERT_GT(pid, 0);
    long long committed = crash_test::ReadCounts(fd, 1 + static_cast<int>(random() % 3));
    usleep(static_cast<useconds_t>(random() % 15000));
    committed = crash_test::KillAndDrain(pid, fd, committed);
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

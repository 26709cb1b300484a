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

TEST(CacheCrashSafetyTest, KilledMidBatchTheDatabaseStaysWholeAndKeepsCommittedWrites) {
  fs::path folder = fs::temp_directory_path() / ("cachecrash_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  std::mt19937 random(12345);
  long long committed_before = 0;
  for (int round = 0; round < 6; ++round) {
    int fd = -1;
    pid_t pid = crash_test::StartChild({CACHE_CRASH_CHILD_PATH, folder.string(), "50"}, &fd);
    ASSERT_GT(pid, 0);
    // Let it commit a few batches, then kill it a random moment later:
    // usually in the middle of a batch.
    long long committed = crash_test::ReadCounts(fd, 1 + static_cast<int>(random() % 4));
    usleep(static_cast<useconds_t>(random() % 20000));
    // Counts printed after our read may still sit in the pipe: take them too.
    committed = crash_test::KillAndDrain(pid, fd, committed);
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

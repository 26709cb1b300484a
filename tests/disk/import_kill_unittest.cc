// A kill in the first seconds of an import costs nothing it has told: every
// photo told imported has its row and its upload row in the file, and no
// display copy is left without its photo's row.

#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "core/cache/file_repository.h"
#include "core/sql/connection.h"
#include "core/sql/statement.h"
#include "gtest/gtest.h"
#include "tests/common/crash_child.h"

namespace {

namespace fs = std::filesystem;

TEST(ImportKillTest, AKillRightAfterAnImportStartsLosesNothingItHasTold) {
  const fs::path folder =
      fs::temp_directory_path() / ("disk_import_kill_" + std::to_string(getpid()));
  std::mt19937 random(59);
  for (int round = 0; round < 6; ++round) {
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    int fd = -1;
    pid_t pid = crash_test::StartChild({DISK_IMPORT_CHILD_PATH, folder.string()}, &fd);
    ASSERT_GT(pid, 0);
    // Killed within its first photos: long before any batch delay.
    long long told = crash_test::ReadCounts(fd, 1 + static_cast<int>(random() % 3));
    usleep(static_cast<useconds_t>(random() % 5000));
    told = crash_test::KillAndDrain(pid, fd, told);
    ASSERT_GT(told, 0) << "round " << round;

    sql::Connection db;
    ASSERT_TRUE(db.Open((folder / "photo.db").string()));
    std::set<long long> stored;
    {
      sql::Statement rows(db.GetUniqueStatement(
          "SELECT photos.id1 FROM photos JOIN Task ON Task.photoid1=photos.id1 AND "
          "Task.photoid2=photos.id2 WHERE photos.id2=2 AND Task.type=0"));
      while (rows.Step()) stored.insert(rows.ColumnInt64(0));
    }
    for (long long i = 0; i < told; ++i)
      EXPECT_TRUE(stored.count(i)) << "photo " << i << " was told imported; round " << round;
    sql::Statement albums(
        db.GetUniqueStatement("SELECT COUNT(*) FROM collections WHERE NotUpload"));
    ASSERT_TRUE(albums.Step());
    EXPECT_GE(albums.ColumnInt64(0), (told + 9) / 10) << "round " << round;
    for (const auto& entry : fs::directory_iterator(folder / "data")) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name[0] != cache::FileRepository::displayPrefix) continue;
      const UniqueID id = cache::FileRepository::ParseFileId(name);
      if (!id.IsValid()) continue;  // a write under a temporary name
      EXPECT_TRUE(stored.count(id.low)) << "display copy " << name << " has no row";
    }
  }
  fs::remove_all(folder);
}

}  // namespace

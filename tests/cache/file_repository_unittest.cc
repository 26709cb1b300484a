/*
 * Runs the store of photo copies against a real folder and compares what lies on disk with what
 * the repository lists in memory. A file's name carries its kind letter and photo id, and its
 * modification time stands for its last use. Tests can therefore plant files of a chosen age,
 * which stay unlisted until ScanFolder reads the folder. From there they follow writes, reads,
 * eviction and failed writes through both views.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/logging.h"
#include "core/cache/file_repository.h"
#include "gtest/gtest.h"

namespace {

namespace fs = std::filesystem;
using cache::FileRepository;

class FileRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("filerepo_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run may have left a folder under the same name; its files would turn up in scans
    // and counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  FilePath folder() const { return FilePath(dir_.string()); }
  bool Exists(const std::string& name) const { return fs::exists(dir_ / name); }
  void MakeFile(const std::string& name, const std::string& data, int age_seconds) {
    // The temporary stream closes at the end of this statement, so its last flush cannot overwrite
    // the time set next.
    std::ofstream(dir_ / name, std::ios::binary) << data;
    fs::last_write_time(dir_ / name,
                        fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
  }

  fs::path dir_;
};

TEST(FileIdTest, NamesAndParsingTable) {
  struct Case {
    UniqueID id;
    char kind;
    const char* name;
  } cases[] = {
      {UniqueID(1, 0), 'D', "D0100000000000000"},
      {UniqueID(0x0102030405060708LL, 0), 'O', "O0807060504030201"},
      {UniqueID(1, 2), 'D', "D01000000000000000200000000000000"},
      {UniqueID(-1, -1), 'O', "OFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, FileRepository::GetFileId(c.id, c.kind));
    EXPECT_EQ(c.id, FileRepository::ParseFileId(c.name)) << c.name;
  }
}

TEST(FileIdTest, BadNamesGiveTheUnsetIdWithACheck) {
  for (const char* name : {"D01", "D010000000000000G", "D0100000000000000FF"}) {
    int checks = logging::GetCheckFailureCount();
    EXPECT_EQ(UniqueID(), FileRepository::ParseFileId(name)) << name;
    // A wrong length raises one check. The name ending in G has the right length of 17, so its bad
    // digit gives the unset id without a check.
    EXPECT_EQ(checks + (std::string(name).size() == 17 ? 0 : 1), logging::GetCheckFailureCount())
        << name;
  }
  // A wrong kind letter is reported, and the digits are read all the same.
  int checks = logging::GetCheckFailureCount();
  EXPECT_EQ(UniqueID(1, 0), FileRepository::ParseFileId("X0100000000000000"));
  EXPECT_EQ(checks + 1, logging::GetCheckFailureCount());
}

TEST_F(FileRepositoryTest, WriteReadAndDelete) {
  FileRepository repo(folder());
  std::string data = "display bytes";
  // A write of no bytes returns 0 and makes no file.
  EXPECT_EQ(0, repo.WriteFile('D', UniqueID(1, 0), data.data(), 0));
  EXPECT_FALSE(Exists("D0100000000000000"));
  EXPECT_EQ(static_cast<int>(data.size()),
            repo.WriteFile('D', UniqueID(1, 0), data.data(), data.size()));
  EXPECT_TRUE(Exists("D0100000000000000"));
  // ReadFile appends to the string it is given, so text already there has to survive.
  std::string out = "prefix:";
  EXPECT_TRUE(repo.ReadFile(UniqueID(1, 0), 'D', &out));
  EXPECT_EQ("prefix:display bytes", out);
  EXPECT_FALSE(repo.ReadFile(UniqueID(1, 0), 'O', &out));
  repo.DeleteFile('D', UniqueID(1, 0));
  EXPECT_FALSE(Exists("D0100000000000000"));
  EXPECT_TRUE(repo.display_files().empty());
  // No temporary file is left behind.
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(FileRepositoryTest, CapEvictsTheLeastRecentlyUsedAndRewritesNeverEvict) {
  FileRepository repo(folder());
  repo.ScanFolder();  // Empty folder.
  std::string data = "x";
  // Fills the list of originals to its cap of 200, with id 1 the least recently used.
  for (int i = 0; i < 200; ++i) repo.WriteFile('O', UniqueID(i + 1, 0), data.data(), 1);
  std::string out;
  EXPECT_TRUE(repo.ReadFile(UniqueID(1, 0), 'O', &out));   // 1 becomes the most recent.
  repo.WriteFile('O', UniqueID(1000, 0), data.data(), 1);  // 201st: evicts id 2.
  EXPECT_EQ(200u, repo.original_files().size());
  EXPECT_FALSE(Exists(FileRepository::GetFileId(UniqueID(2, 0), 'O')));
  EXPECT_TRUE(Exists(FileRepository::GetFileId(UniqueID(1, 0), 'O')));
  // The list is full and id 4 would be the next to go once 3 moves to the front, so a rewrite
  // counted as a new file would show here.
  repo.WriteFile('O', UniqueID(3, 0), data.data(), 1);  // Existing name: no eviction.
  EXPECT_EQ(200u, repo.original_files().size());
  EXPECT_TRUE(Exists(FileRepository::GetFileId(UniqueID(4, 0), 'O')));
}

TEST_F(FileRepositoryTest, ScanOrdersByLastUseAndSkipsWhatIsListed) {
  MakeFile("D0100000000000000", "aa", 300);
  MakeFile("D0200000000000000", "bbb", 100);
  MakeFile("D03000000000000000400000000000000", "c", 200);
  MakeFile("Dnot-an-id", "?", 50);
  MakeFile("Zother", "?", 50);
  MakeFile(".tmp-D0500000000000000", "partial", 10);
  FileRepository repo(folder());
  std::string data = "new";
  // Replaces the planted file that was 300 seconds old, so id 1 is both in the list and in the
  // folder when the scan runs.
  repo.WriteFile('D', UniqueID(1, 0), data.data(), data.size());  // Written before the scan.
  int checks = logging::GetCheckFailureCount();
  repo.ScanFolder();
  EXPECT_GE(logging::GetCheckFailureCount(), checks + 1);  // "Zother" reported and skipped.
  std::vector<UniqueID> ids;
  for (const auto& e : repo.display_files()) ids.push_back(e.id);
  ASSERT_EQ(4u, ids.size());
  EXPECT_EQ(UniqueID(1, 0), ids[0]);  // Written since creation, listed once.
  // Scanned files follow by age, newest first: 50, 100, then 200 seconds. A name with the right
  // kind letter but no readable id still gets an entry, under the unset id.
  EXPECT_EQ(UniqueID(), ids[1]);      // "Dnot-an-id", most recent of the scanned.
  EXPECT_EQ(UniqueID(2, 0), ids[2]);
  EXPECT_EQ(UniqueID(3, 4), ids[3]);
  // Passes when the last entry has size 1, the length of "c", which shows that the scan takes
  // sizes from the files.
  EXPECT_EQ(3, repo.display_files().back().size == 1 ? 3 : 0);
  EXPECT_FALSE(Exists(".tmp-D0500000000000000"));  // Leftover partial write removed.
  repo.ScanFolder();                               // At most once.
  EXPECT_EQ(4u, repo.display_files().size());
}

TEST_F(FileRepositoryTest, FreeSpaceTakesOneListFromTheBack) {
  FileRepository repo(folder());
  std::string data(10, 'd');
  for (int i = 0; i < 5; ++i) repo.WriteFile('D', UniqueID(i + 1, 0), data.data(), data.size());
  repo.WriteFile('O', UniqueID(9, 0), data.data(), data.size());
  // Copies of 10 bytes go one at a time until the request is met: 10 is short of 15, 20 covers it.
  // The result is the number of bytes freed, not the number asked for.
  EXPECT_EQ(20, repo.FreeSpace(15));  // Two display copies, oldest first.
  EXPECT_FALSE(Exists(FileRepository::GetFileId(UniqueID(1, 0), 'D')));
  EXPECT_FALSE(Exists(FileRepository::GetFileId(UniqueID(2, 0), 'D')));
  EXPECT_TRUE(Exists(FileRepository::GetFileId(UniqueID(3, 0), 'D')));
  EXPECT_TRUE(Exists(FileRepository::GetFileId(UniqueID(9, 0), 'O')));  // Few originals: kept.
  FileRepository empty_repo(FilePath((dir_ / "nothing").string()));
  EXPECT_EQ(0, empty_repo.FreeSpace(100));
}

TEST_F(FileRepositoryTest, ReadRestampsTheFile) {
  MakeFile("D0700000000000000", "old", 1000);
  FileRepository repo(folder());
  auto before = fs::last_write_time(dir_ / "D0700000000000000");
  std::string out;
  EXPECT_TRUE(repo.ReadFile(UniqueID(7, 0), 'D', &out));
  // The new time lets a later scan rank this file by its last read instead of by when it was
  // written.
  EXPECT_GT(fs::last_write_time(dir_ / "D0700000000000000"), before);
  EXPECT_TRUE(repo.display_files().empty());  // Not listed before the scan.
}

TEST_F(FileRepositoryTest, AnEmptyFileUnderAPhotosNameIsNoCopy) {
  // What a power cut can leave of a copy renamed into place unflushed: the
  // read fails (so the copy is fetched again) and the file goes.
  const std::string name = FileRepository::GetFileId(UniqueID(1, 0), 'D');
  MakeFile(name, "", 0);
  FileRepository repo(folder());
  repo.ScanFolder();
  std::string out;
  EXPECT_FALSE(repo.ReadFile(UniqueID(1, 0), 'D', &out));
  EXPECT_EQ("", out);
  EXPECT_FALSE(Exists(name));
  // The entry has to go with the file, or the list would count a copy that is no longer there.
  for (const auto& e : repo.display_files()) EXPECT_NE(UniqueID(1, 0), e.id);
  // The copy fetched again is stored and read back.
  ASSERT_EQ(5, repo.WriteFile('D', UniqueID(1, 0), "bytes", 5));
  EXPECT_TRUE(repo.ReadFile(UniqueID(1, 0), 'D', &out));
  EXPECT_EQ("bytes", out);
}

TEST_F(FileRepositoryTest, ShortWriteNeverLeavesAPartialFileUnderItsName) {
  FileRepository repo(folder());
  repo.ScanFolder();
  std::string old_copy(10, 'o');
  ASSERT_EQ(10, repo.WriteFile('D', UniqueID(1, 0), old_copy.data(), old_copy.size()));

  // A file-size limit stands for a full disk: writes past it come up short.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default this signal ends the process; ignored, a write past the limit fails with an error
  // the repository can handle.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  // Lowering just the soft limit lets the saved value be put back without privileges. The old copy
  // of 10 bytes fits under 64, the new data of 1000 does not.
  limit.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::string big(1000, 'n');
  int written_new = repo.WriteFile('D', UniqueID(2, 0), big.data(), big.size());
  int written_over = repo.WriteFile('D', UniqueID(1, 0), big.data(), big.size());
  // The limit holds for the whole process, so it is lifted before the checks, whose own output may
  // go to a file.
  setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_LT(written_new, 1000);
  EXPECT_LT(written_over, 1000);
  EXPECT_FALSE(Exists(FileRepository::GetFileId(UniqueID(2, 0), 'D')));
  for (const auto& e : repo.display_files()) EXPECT_NE(UniqueID(2, 0), e.id);
  // The rewrite failed and freeing space took the old copy: nothing is served
  // that was cut short.
  std::string out;
  // Both outcomes are accepted, no copy at all or the complete old one; a file holding the first
  // 64 bytes of the new data would fail.
  if (repo.ReadFile(UniqueID(1, 0), 'D', &out)) {
    EXPECT_EQ(old_copy, out);
  }
  // rfind from position 0 returns 0 just when the name starts with the prefix, so no temporary
  // file may remain after the failed writes.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(0u, entry.path().filename().string().rfind(".tmp-", 0)) << entry.path();
}

}  // namespace

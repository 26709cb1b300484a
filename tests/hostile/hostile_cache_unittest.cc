// A damaged disk under the local cache: the photo database holding numbers
// no version ever wrote, and stored copies that are no files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/cache/cached_copies.h"
#include "core/cache/file_repository.h"
#include "core/cache/photo_db.h"
#include "core/proto/Protobuf.pb.h"
#include "core/sql/statement.h"
#include "gtest/gtest.h"
#include "tests/hostile/limited_child.h"

namespace {

namespace fs = std::filesystem;

class HostileCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("hostile_cache_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  FilePath folder() const { return FilePath(dir_.string()); }

  fs::path dir_;
};

// Collection types outside the enumeration used to go straight into the
// message, which stops a debug build and leaves a value no code expects.
TEST_F(HostileCacheTest, CollectionTypesNoVersionWroteAreLeftUnset) {
  struct Case {
    const char* name;
    const char* share_flag;       // column 9
    const char* collection_type;  // column 14
    bool has_type;
    Protobuf::CollectionType type;
  } cases[] = {
      {"known share flag", "3", "0", true, Protobuf::INBOX},
      {"share flag past the last type", "99", "0", false, Protobuf::NONE},
      {"negative share flag", "-1", "NULL", false, Protobuf::NONE},
      {"share flag between types", "5", "0", false, Protobuf::NONE},
      {"unknown collection type keeps the share flag", "1", "7", true, Protobuf::LINKED_OUT},
      {"huge collection type", "NULL", "2147483647", false, Protobuf::NONE},
      {"event type over a bad flag", "42", "2", true, Protobuf::EVENT},
  };
  PhotoDB db;
  ASSERT_TRUE(db.InitAt(folder().Append("photo.db")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db.db().Execute("DELETE FROM collections"));
    const std::string insert = std::string(
                                   "INSERT INTO collections (id1, id2, Name, ShareFlag, "
                                   "CollectionType) VALUES (1, 2, 'a', ") +
                               c.share_flag + ", " + c.collection_type + ")";
    ASSERT_TRUE(db.db().Execute(insert.c_str()));
    sql::Statement select(db.db().GetUniqueStatement("SELECT * FROM collections"));
    ASSERT_TRUE(select.Step());
    Protobuf::Collection collection;
    cache::ReadCollection(&select, &collection);
    EXPECT_EQ("a", collection.name());
    EXPECT_EQ(c.has_type, collection.has_type());
    EXPECT_EQ(c.type, collection.type());
  }
}

// A stored copy's name taken by something that is no file used to block the
// DB thread in open() (a FIFO) or read without end (a device).
TEST_F(HostileCacheTest, StoredCopiesAreReadOnlyFromRegularFiles) {
  cache::FileRepository repository(folder());
  const std::string jpeg = "\xFF\xD8 a display copy \xFF\xD9";
  const UniqueID regular(1, 0), fifo(2, 0), directory(3, 0), to_zero(4, 0), to_fifo(5, 0),
      to_regular(6, 0);
  auto path = [&](const UniqueID& id) {
    return folder().Append(cache::FileRepository::GetFileId(id, 'D')).value();
  };
  ASSERT_EQ(static_cast<int>(jpeg.size()),
            repository.WriteFile('D', regular, jpeg.data(), static_cast<int>(jpeg.size())));
  ASSERT_EQ(0, mkfifo(path(fifo).c_str(), 0600));
  ASSERT_EQ(0, mkdir(path(directory).c_str(), 0700));
  ASSERT_EQ(0, symlink("/dev/zero", path(to_zero).c_str()));
  ASSERT_EQ(0, symlink(path(fifo).c_str(), path(to_fifo).c_str()));
  ASSERT_EQ(0, symlink(path(regular).c_str(), path(to_regular).c_str()));
  struct Case {
    UniqueID id;
    bool read;
  } cases[] = {
      {regular, true},  {to_regular, true}, {fifo, false},
      {to_fifo, false}, {directory, false}, {to_zero, false},
  };
  // In a child: a read that waits (a FIFO without a writer) would never
  // end; the alarm only turns such a hang into a failure.
  hostile_test::ChildOutcome outcome = hostile_test::RunLimited(
      [&] {
        alarm(120);
        int wrong = 0;
        for (const Case& c : cases) {
          std::string contents = "kept:";
          const bool read = repository.ReadFile(c.id, 'D', &contents);
          if (read != c.read || contents != (read ? "kept:" + jpeg : std::string("kept:"))) ++wrong;
        }
        return wrong;
      },
      20);
  ASSERT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(0, outcome.exit_code) << "cases read wrongly";
}

// A file under a copy's name larger than any import makes is no copy: it
// is never read (a 3 GB one was read whole on the DB thread) but deleted,
// to be fetched again. One of the largest size a copy may have is read.
TEST_F(HostileCacheTest, StoredFilesLargerThanAnyCopyAreNeverRead) {
  cache::FileRepository repository(folder());
  const UniqueID huge(1, 0), largest(2, 0);
  auto path = [&](const UniqueID& id) {
    return folder().Append(cache::FileRepository::GetFileId(id, 'O')).value();
  };
  // Sparse: no disk is used.
  ASSERT_EQ(0, ::close(::open(path(huge).c_str(), O_CREAT | O_WRONLY, 0600)));
  ASSERT_EQ(0, ::truncate(path(huge).c_str(), 3LL * 1024 * 1024 * 1024));
  ASSERT_EQ(0, ::close(::open(path(largest).c_str(), O_CREAT | O_WRONLY, 0600)));
  ASSERT_EQ(0, ::truncate(path(largest).c_str(), cache::kMaxCachedCopyBytes));

  std::string contents = "kept:";
  EXPECT_FALSE(repository.ReadFile(huge, 'O', &contents));
  EXPECT_EQ("kept:", contents);
  EXPECT_FALSE(fs::exists(path(huge)));

  contents.clear();
  EXPECT_TRUE(repository.ReadFile(largest, 'O', &contents));
  EXPECT_EQ(static_cast<size_t>(cache::kMaxCachedCopyBytes), contents.size());
}

}  // namespace

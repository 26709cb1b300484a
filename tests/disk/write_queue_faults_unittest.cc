// Writes the disk cannot take for now (full, read-only): the ones that fit
// are stored, the others wait and are kept over an exit, or the user is
// told exactly what was not kept; the writes held in memory have a bound;
// a synchronisation timestamp never goes ahead of the rows it covers.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/file_util.h"
#include "core/cache/cache_manager.h"
#include "core/proto/Protobuf.pb.h"
#include "gtest/gtest.h"
#include "tests/disk/disk_cache_test.h"
#include "tests/disk/fault_vfs.h"

namespace disk_test {
namespace {

const UniqueID kAlbum(1, 10);
const UniqueID kPhotoA(1, 20);
const UniqueID kPhotoB(2, 20);

class WriteQueueFaultsTest : public FaultDiskCacheTest {
 protected:
  // A photo record with a note of |note_size| bytes.
  scoped_refptr<Protobuf::Photo> Photo(const UniqueID& id, const std::string& name,
                                       size_t note_size = 8) {
    scoped_refptr<Protobuf::Photo> photo = NewPhoto(id, name);
    photo->set_comment(std::string(note_size, 'n'));
    return photo;
  }

  std::string QueryText(const std::string& sql) {
    sql::Connection db;
    if (!db.Open((user_ / "photo.db").string())) return "<no file>";
    sql::Statement s(db.GetUniqueStatement(sql.c_str()));
    return s.Step() ? s.ColumnString(0) : "<none>";
  }

  int64 FileSize() { return static_cast<int64>(fs::file_size(user_ / "photo.db")); }
};

struct FaultCase {
  const char* name;
  FaultVfs::Fault fault;
  // Whether the writes that fit (in place) are stored while it lasts.
  bool small_writes_fit;
};

// Writes before the fault are stored; while it lasts, those that fit are
// stored and the one that does not waits alone; the exit keeps what waits
// and the next start stores it, in order.
TEST_F(WriteQueueFaultsTest, WritesThatCannotBeStoredAreKeptOverAnExitAndStoredAtTheNextStart) {
  const FaultCase cases[] = {
      {"the disk is full (ENOSPC)", FaultVfs::kDiskFull, true},
      {"the folder is read-only (EROFS)", FaultVfs::kReadOnly, false},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    manager_->AppendCollection(NewAlbum(kAlbum, "新相册", true), nullptr);
    manager_->AppendPhoto(kAlbum, kPhotoA, Photo(kPhotoA, "a.jpg"), FilePath("/p/a.jpg"), nullptr);
    ASSERT_TRUE(manager_->Flush());

    vfs_->Set(c.fault, FileSize());
    manager_->UpdatePhoto(Photo(kPhotoA, "a-1.jpg"));
    manager_->AppendPhoto(kAlbum, kPhotoB, Photo(kPhotoB, "big.jpg", 256 * 1024),
                          FilePath("/p/big.jpg"), nullptr);
    manager_->SetPhotoThumbnail(kPhotoB, Bytes(std::string(64 * 1024, 't')));
    manager_->UpdatePhoto(Photo(kPhotoA, "a-2.jpg"));
    EXPECT_FALSE(manager_->Flush());
    EXPECT_GT(vfs_->failed_writes(), 0);
    EXPECT_EQ(c.small_writes_fit ? "a-2.jpg" : "a.jpg",
              QueryText("SELECT Name FROM photos WHERE id1=1"));
    EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM photos WHERE id1=2"));
    OnDB([&] {
      EXPECT_EQ(c.small_writes_fit ? 2u : 4u, manager_->queued_task_count());
      // Read-only, the last change of A is held back behind the first, which
      // waits: it was never tried.
      EXPECT_EQ(c.small_writes_fit ? 2u : 3u, manager_->waiting_task_count());
    });

    // The program ends while the fault lasts.
    Restart();
    EXPECT_EQ(1u, FilesStartingWith(cache::CacheManager::kKeptWritesName).size());
    EXPECT_TRUE(cache::CacheManager::TakeNotKeptAtExit().empty());  // nothing to tell

    vfs_->Set(FaultVfs::kNone);
    EXPECT_EQ((std::vector<UniqueID>{kPhotoA, kPhotoB}), UploadList());
    EXPECT_EQ("a-2.jpg", QueryText("SELECT Name FROM photos WHERE id1=1"));
    EXPECT_EQ(256 * 1024, QueryInt("SELECT LENGTH(Comment) FROM photos WHERE id1=2"));
    EXPECT_EQ(64 * 1024, QueryInt("SELECT LENGTH(Thumbnail) FROM Thumbnail WHERE id1=2"));
    EXPECT_TRUE(FilesStartingWith(cache::CacheManager::kKeptWritesName).empty());
    // Told only, at once, that the import waited: nothing was lost.
    std::vector<scoped_refptr<cache::CacheNotice> > notices = Notices();
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(cache::CacheNotice::kImportsWaiting, notices[0]->kind);
    EXPECT_EQ((std::vector<std::string>{"big.jpg"}), notices[0]->uploads_waiting);
  }
}

// When not even the file of kept writes can be written, the user is told at
// exit what was not kept, and at the next start when its names could still
// be kept.
TEST_F(WriteQueueFaultsTest, WhatCannotBeKeptIsToldAtExitAndAtTheNextStart) {
  struct Case {
    const char* name;
    // The most bytes the file of kept writes may have.
    size_t room;
    bool told_at_next_start;
  } cases[] = {
      {"no room at all", 0, false},
      {"room for the names only", 2048, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    manager_->AppendCollection(NewAlbum(kAlbum, "新相册", true), nullptr);
    ASSERT_TRUE(manager_->Flush());
    vfs_->Set(FaultVfs::kReadOnly);
    manager_->AppendPhoto(kAlbum, kPhotoB, Photo(kPhotoB, "c.jpg", 8 * 1024), FilePath("/p/c.jpg"),
                          nullptr);
    manager_->UpdatePhoto(Photo(UniqueID(5, 5), "from the service"));
    EXPECT_FALSE(manager_->Flush());
    const size_t room = c.room;
    OnDB([&] {
      manager_->SetFileWriter([room](const FilePath& path, const std::string& bytes) {
        return bytes.size() <= room && file_util::ReplaceFileContents(path, bytes);
      });
    });

    Restart();
    cache::NotKept told = cache::CacheManager::TakeNotKeptAtExit();
    EXPECT_EQ((std::vector<std::string>{"c.jpg"}), told.photos);
    EXPECT_EQ(1, told.other);
    EXPECT_TRUE(cache::CacheManager::TakeNotKeptAtExit().empty());  // taken once

    vfs_->Set(FaultVfs::kNone);
    ClearNotices();  // the import that waited, told at once
    UploadList();
    std::vector<scoped_refptr<cache::CacheNotice> > notices = Notices();
    ASSERT_EQ(c.told_at_next_start ? 1u : 0u, notices.size());
    if (c.told_at_next_start) {
      EXPECT_EQ(cache::CacheNotice::kWritesNotKept, notices[0]->kind);
      EXPECT_EQ((std::vector<std::string>{"c.jpg"}), notices[0]->not_kept.photos);
      // Told once.
      Restart();
      UploadList();
      EXPECT_EQ(1u, Notices().size());
    }
  }
}

// A cache that cannot be written from its first start, and an import the
// storage cannot take, are told at once (once), not at the close.
TEST_F(WriteQueueFaultsTest, WhatTheStorageCannotTakeIsToldAtOnce) {
  // Read-only from the first start: nothing made yet.
  DeleteManager();
  fs::remove(user_ / "photo.db");
  vfs_->Set(FaultVfs::kReadOnly);
  NewManager();
  manager_->GetCollection(kAlbum, [](const scoped_refptr<Protobuf::Collection>&) {});
  Settle();
  Advance(10 * 60 * 1000);  // tried again meanwhile: told once
  std::vector<scoped_refptr<cache::CacheNotice> > notices = Notices();
  ASSERT_EQ(1u, notices.size());
  EXPECT_EQ(cache::CacheNotice::kCannotStore, notices[0]->kind);
  EXPECT_EQ(user_.string(), notices[0]->folder.value());
  vfs_->Set(FaultVfs::kNone);
  Advance(10 * 60 * 1000);
  EXPECT_TRUE(manager_->Flush());

  // Imports the full disk cannot take: told with the first of them, once
  // until they are stored; once more when it happens again.
  ClearNotices();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    vfs_->Set(FaultVfs::kDiskFull, FileSize());
    for (int i = 0; i < 3; ++i) {
      const UniqueID id(round * 10 + i, 50);
      manager_->AppendPhoto(kAlbum, id, Photo(id, "x.jpg", 64 * 1024),
                            FilePath("/p/T" + std::to_string(round) + std::to_string(i) + ".jpg"),
                            nullptr);
    }
    Settle();
    notices = Notices();
    ASSERT_EQ(static_cast<size_t>(round + 1), notices.size());
    EXPECT_EQ(cache::CacheNotice::kImportsWaiting, notices.back()->kind);
    EXPECT_EQ((std::vector<std::string>{"T" + std::to_string(round) + "0.jpg"}),
              notices.back()->uploads_waiting);
    vfs_->Set(FaultVfs::kNone);
    EXPECT_TRUE(manager_->Flush());
  }
}

// A photo or album the service took is never asked to be imported again:
// when its import's rows cannot be kept, they count with the service's
// data, which the next synchronisation brings.
TEST_F(WriteQueueFaultsTest, WorkTheServiceHoldsIsNeverAskedToBeImportedAgain) {
  struct Case {
    const char* name;
    std::function<void(cache::CacheManager*)> then;
    std::vector<std::string> photos_named;
    std::vector<std::string> albums_named;
  } cases[] = {
      {"both still wait to be sent", [](cache::CacheManager*) {}, {"c.jpg"}, {"新相册"}},
      {"both sent",
       [](cache::CacheManager* m) {
         m->SetCollectionUploaded(kAlbum, true, 5);
         m->SetPhotoUploaded(kPhotoB, 6);
       },
       {},
       {}},
      {"the upload given up",
       [](cache::CacheManager* m) { m->DeleteUploadPhoto(kPhotoB); },
       {},
       {"新相册"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    ASSERT_TRUE(manager_->Flush());
    vfs_->Set(FaultVfs::kReadOnly);
    manager_->AppendCollection(NewAlbum(kAlbum, "新相册", true), nullptr);
    manager_->AppendPhoto(kAlbum, kPhotoB, Photo(kPhotoB, "c.jpg"), FilePath("/p/c.jpg"), nullptr);
    c.then(manager_.get());
    EXPECT_FALSE(manager_->Flush());
    OnDB([&] {
      manager_->SetFileWriter([](const FilePath&, const std::string&) { return false; });
    });
    Restart();
    cache::NotKept told = cache::CacheManager::TakeNotKeptAtExit();
    EXPECT_EQ(c.photos_named, told.photos);
    EXPECT_EQ(c.albums_named, told.albums);
    vfs_->Set(FaultVfs::kNone);
  }
}

// While nothing can be stored, the writes held in memory stop at their
// bound: further ones are refused and counted as not kept, and no
// synchronisation timestamp is stored afterwards in that run.
TEST_F(WriteQueueFaultsTest, TheWritesHeldInMemoryHaveABound) {
  ASSERT_TRUE(manager_->Flush());
  vfs_->Set(FaultVfs::kReadOnly);
  const int extra = 10;
  const int total = static_cast<int>(cache::CacheManager::kMaxHeldTasks) + extra;
  for (int i = 0; i < total; ++i) manager_->UpdatePhoto(Photo(UniqueID(i, 3), "p"));
  manager_->AppendPhoto(kAlbum, kPhotoB, Photo(kPhotoB, "refused.jpg"), FilePath("/p/refused.jpg"),
                        nullptr);
  manager_->SetPhotoTimestamp(99);
  Settle();
  OnDB([&] {
    EXPECT_EQ(cache::CacheManager::kMaxHeldTasks, manager_->queued_task_count());
    EXPECT_EQ(extra, manager_->not_kept().other);
    EXPECT_EQ((std::vector<std::string>{"refused.jpg"}), manager_->not_kept().photos);
  });
  vfs_->Set(FaultVfs::kNone);
  EXPECT_TRUE(manager_->Flush());
  EXPECT_EQ(static_cast<int64>(cache::CacheManager::kMaxHeldTasks),
            QueryInt("SELECT COUNT(*) FROM photos"));
  EXPECT_EQ(-999, QueryInt("SELECT value FROM meta WHERE key='PhotoTimestamp'"));
}

// The timestamp of a synchronisation says that every row before it is
// stored: while one of them waits for room, so does the timestamp, though it
// would fit; writes that touch other rows are stored meanwhile.
TEST_F(WriteQueueFaultsTest, ATimestampWaitsForTheRowsAheadOfIt) {
  manager_->UpdatePhoto(Photo(kPhotoA, "a.jpg"));
  manager_->SetPhotoTimestamp(10);
  ASSERT_TRUE(manager_->Flush());
  vfs_->Set(FaultVfs::kDiskFull, FileSize());
  manager_->UpdatePhoto(Photo(kPhotoB, "changed on the service", 256 * 1024));
  manager_->SetPhotoTimestamp(50);
  manager_->UpdatePhoto(Photo(kPhotoA, "a-2.jpg"));
  EXPECT_FALSE(manager_->Flush());
  EXPECT_EQ(10, QueryInt("SELECT value FROM meta WHERE key='PhotoTimestamp'"));
  EXPECT_EQ("a-2.jpg", QueryText("SELECT Name FROM photos WHERE id1=1"));
  // Asked meanwhile, the cache answers the newest value.
  int64 answered = -1;
  manager_->GetPhotoTimestamp([&](int64 time) { answered = time; });
  Settle();
  EXPECT_EQ(50, answered);

  vfs_->Set(FaultVfs::kNone);
  EXPECT_TRUE(manager_->Flush());
  EXPECT_EQ(50, QueryInt("SELECT value FROM meta WHERE key='PhotoTimestamp'"));
  EXPECT_EQ(256 * 1024, QueryInt("SELECT LENGTH(Comment) FROM photos WHERE id1=2"));
}

}  // namespace
}  // namespace disk_test

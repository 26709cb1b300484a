#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/waitable_event.h"
#include "cache_test_util.h"
#include "core/cache/cache_db_task.h"
#include "core/cache/cache_manager.h"
#include "core/cache/photo_db.h"
#include "core/runtime/brindle_thread.h"
#include "core/sql/meta_table.h"
#include "gtest/gtest.h"
#include "tests/common/cache_fixture.h"

namespace {

namespace fs = std::filesystem;
using cache::CacheManager;
using cache_test::NewDeletePhoto;
using cache_test::NewPhotoWrite;

std::string g_errors;
void CaptureErrors(int severity, const std::string& message) {
  if (severity >= logging::LOG_ERROR) g_errors += message;
}

class CacheManagerTest : public cache_fixture::CacheManagerFixture {
 protected:
  CacheManagerTest() : cache_fixture::CacheManagerFixture("cachemgr_") {}

  void SetUp() override {
    cache_fixture::CacheManagerFixture::SetUp();
    g_errors.clear();
    logging::SetLogMessageHandler(&CaptureErrors);
  }
  void TearDown() override {
    logging::SetLogMessageHandler(nullptr);
    cache_fixture::CacheManagerFixture::TearDown();
  }

  // On the DB thread: the database may grow by two pages only, so that a
  // write that needs more finds the disk full, as it would on a full disk.
  void LetTheDatabaseGrowByTwoPagesOnly() {
    sql::Connection& db = manager_->photo_db()->db();
    int pages = 0;
    {
      sql::Statement count(db.GetUniqueStatement("PRAGMA page_count"));
      ASSERT_TRUE(count.Step());
      pages = count.ColumnInt(0);
    }
    ASSERT_TRUE(db.Execute(("PRAGMA max_page_count=" + std::to_string(pages + 2)).c_str()));
  }

  int CountPhotos() {
    int count = -1;
    OnDB([&] {
      sql::Statement s(
          manager_->photo_db()->db().GetUniqueStatement("SELECT COUNT(*) FROM photos"));
      if (s.Step()) count = s.ColumnInt(0);
    });
    return count;
  }
};

TEST_F(CacheManagerTest, QueuedWriteIsVisibleAtOnceAndCommittedByTheBatch) {
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(1, 1), "/pending"));
    EXPECT_TRUE(manager_->run_scheduled());
    std::string path = "untouched";
    EXPECT_TRUE(manager_->GetPhotoSharedPath(UniqueID(1, 1), &path));
    EXPECT_EQ("/pending", path);
    path = "untouched";
    EXPECT_FALSE(manager_->GetPhotoSharedPath(UniqueID(9, 9), &path));
    EXPECT_EQ("untouched", path);
    manager_->RunTasks();
    EXPECT_TRUE(manager_->pending_photos().empty());
    EXPECT_EQ(0u, manager_->queued_task_count());
    path.clear();
    EXPECT_TRUE(manager_->GetPhotoSharedPath(UniqueID(1, 1), &path));
    EXPECT_EQ("/pending", path);
  });
  EXPECT_EQ(1, CountPhotos());
}

// Ids that share a half, mirror each other's or differ only in sign, and one
// photo written twice: until they are stored, each query finds its own
// photo's latest value, and once they are, none is left pending.
TEST_F(CacheManagerTest, EveryQueuedPhotoIsSeenByItsOwnIdUntilStored) {
  std::vector<UniqueID> ids;
  for (int64 i = 1; i <= 300; ++i) {
    for (const UniqueID& id : {UniqueID(i, 7), UniqueID(-i, 7), UniqueID(7, -i),
                               UniqueID(i, -i - 1000), UniqueID(i << 32, i)})
      ids.push_back(id);
  }
  auto path_of = [](const UniqueID& id) {
    return "/" + std::to_string(id.low) + "/" + std::to_string(id.high);
  };
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    for (const UniqueID& id : ids)
      ASSERT_TRUE(manager_->PushTask(NewPhotoWrite(manager_.get(), id, path_of(id))));
    ASSERT_TRUE(
        manager_->PushTask(NewPhotoWrite(manager_.get(), ids[0], "/again", "INSERT OR REPLACE")));
    EXPECT_EQ(ids.size(), manager_->pending_photos().size());
    for (const UniqueID& id : ids) {
      std::string path;
      EXPECT_TRUE(manager_->GetPhotoSharedPath(id, &path)) << id;
      EXPECT_EQ(id == ids[0] ? "/again" : path_of(id), path) << id;
    }
    std::string path;
    EXPECT_FALSE(manager_->GetPhotoSharedPath(UniqueID(9999, 9999), &path));
    manager_->RunTasks();
    EXPECT_TRUE(manager_->pending_photos().empty());
    EXPECT_EQ(0u, manager_->queued_task_count());
    EXPECT_TRUE(manager_->GetPhotoSharedPath(ids[0], &path));
    EXPECT_EQ("/again", path);
    EXPECT_TRUE(manager_->GetPhotoSharedPath(ids.back(), &path));
    EXPECT_EQ(path_of(ids.back()), path);
  });
  EXPECT_EQ(static_cast<int>(ids.size()), CountPhotos());
}

TEST_F(CacheManagerTest, TheThousandAndFirstWriteRunsTheBatchAtOnce) {
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    for (int i = 0; i < 1000; ++i)
      manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(i, 0), ""));
    EXPECT_EQ(1000u, manager_->queued_task_count());
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(1000, 0), ""));
  });
  // The immediate run was posted before this check.
  OnDB([&] { EXPECT_EQ(0u, manager_->queued_task_count()); });
  EXPECT_EQ(1001, CountPhotos());
}

// Ten thousand writes queued by one body (a large album's rows) wait for
// the batch run it posted: none is stored in its midst, which would cost a
// commit of its own. The held bound is what stores a longer run first.
// The cache's connection is used on the DB thread alone: SQLite locks
// nothing around its calls, also once the file was opened again; a
// connection opened without the promise keeps SQLite's locks.
TEST_F(CacheManagerTest, TheCacheConnectionTakesNoSQLiteLocks) {
  if (!sqlite3_threadsafe()) GTEST_SKIP() << "this SQLite has no locks at all";
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    EXPECT_EQ(nullptr, sqlite3_db_mutex(manager_->photo_db()->db().db()));
    manager_->photo_db()->Close();
    ASSERT_TRUE(manager_->photo_db()->InitAt(FilePath((dir_ / "photo.db").string())));
    EXPECT_EQ(nullptr, sqlite3_db_mutex(manager_->photo_db()->db().db()));
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(1, 1), "/one"));
    manager_->RunTasks();
    EXPECT_EQ(0u, manager_->queued_task_count());
  });
  sql::Connection shared;
  ASSERT_TRUE(shared.OpenInMemory());
  EXPECT_NE(nullptr, sqlite3_db_mutex(shared.db()));
}

TEST_F(CacheManagerTest, TenThousandWritesOfOneBodyGoInOneBatch) {
  const int kWrites = 10000;
  static_assert(kWrites < cache::CacheManager::kMaxHeldTasks);
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    for (int i = 0; i < kWrites; ++i)
      manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(i, 0), ""));
    EXPECT_EQ(static_cast<size_t>(kWrites), manager_->queued_task_count());
  });
  OnDB([&] { EXPECT_EQ(0u, manager_->queued_task_count()); });
  EXPECT_EQ(kWrites, CountPhotos());
}

// A write of several statements, rows and pending values (more of each
// than a write of one row holds): all of it is kept as it was given, in
// memory and written out and read back, and each statement stores its row.
TEST_F(CacheManagerTest, AWriteKeepsEveryStatementRowAndValueItHolds) {
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    const UniqueID ids[] = {UniqueID(1, 2), UniqueID(3, 4), UniqueID(-5, 6)};
    cache::DBTask* task = cache_test::NewPhotoWrite(manager_.get(), ids[0], "/first");
    const size_t first = task->size();
    size_t bytes = 0;
    auto add = [&](sql::Statement* statement) {
      bytes += statement->deferred_size();
      task->AddStatement(statement);
    };
    scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
    photo->set_id(ids[1].ToBytes());
    photo->set_lastmodify(2);
    photo->set_shared_path("/second");
    sql::Statement* statement = manager_->NewWriteStatement(
        "INSERT INTO photos VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?)");
    cache::BindPhoto(photo.get(), statement);
    add(statement);
    statement = manager_->NewWriteStatement(
        "INSERT INTO photos (id1, id2, LastModify, Name, SharedPath) VALUES (?, ?, ?, ?, ?)");
    statement->BindInt64(0, ids[2].low);
    statement->BindInt64(1, ids[2].high);
    statement->BindDouble(2, 3.5);
    statement->BindString(3, std::string("name\0with NUL", 13));
    statement->BindString(4, std::string(3000, 'p'));
    add(statement);
    for (int i = 0; i < 2; ++i) {
      statement = manager_->NewWriteStatement("UPDATE photos SET Comment=? WHERE id1=? AND id2=?");
      statement->BindString(0, i ? "two" : "one");
      cache::BindId(statement, 1, ids[i]);
      add(statement);
    }
    task->AddPending(ids[1], photo);
    task->Touches(cache::CacheTable::kPhotos, ids[2]);
    task->TouchesTable(cache::CacheTable::kThumbnail);
    task->set_meaning(cache::WriteMeaning{cache::WriteMeaning::kImportedPhoto, "IMG_1.JPG", 1});

    // The values' bytes as held, the long text among them.
    EXPECT_EQ(first + bytes, task->size());
    EXPECT_GT(bytes, 3000u);
    ASSERT_EQ(2u, task->pending().size());
    EXPECT_EQ(ids[0], task->pending()[0].id);
    EXPECT_EQ(ids[1], task->pending()[1].id);
    for (const UniqueID& id : ids) EXPECT_TRUE(task->TouchesRow(cache::CacheTable::kPhotos, id));
    EXPECT_FALSE(task->TouchesRow(cache::CacheTable::kThumbnail, ids[0]));
    EXPECT_EQ(ids[0], task->FirstRowOf(cache::CacheTable::kPhotos));

    std::string out;
    ASSERT_TRUE(task->AppendTo(&out));
    std::string_view in(out);
    std::unique_ptr<cache::DBTask> again(cache::DBTask::ReadFrom(&manager_->photo_db()->db(), &in));
    ASSERT_TRUE(again);
    EXPECT_TRUE(in.empty());
    std::string again_out;
    ASSERT_TRUE(again->AppendTo(&again_out));
    EXPECT_EQ(out, again_out);
    EXPECT_EQ(task->size(), again->size());
    EXPECT_EQ("IMG_1.JPG", again->meaning().name);
    for (const UniqueID& id : ids) EXPECT_TRUE(again->TouchesRow(cache::CacheTable::kPhotos, id));
    EXPECT_TRUE(again->pending().empty());  // Pending values stay in memory only.

    // The first write stores every row, and its pending values are seen
    // until it does.
    manager_->PushTask(task);
    std::string path;
    EXPECT_TRUE(manager_->GetPhotoSharedPath(ids[1], &path));
    EXPECT_EQ("/second", path);
    manager_->RunTasks();
    EXPECT_EQ(0u, manager_->queued_task_count());
    sql::Statement rows(manager_->photo_db()->db().GetUniqueStatement(
        "SELECT id1, id2, typeof(LastModify), Name, SharedPath, Comment FROM photos ORDER BY "
        "id1"));
    std::vector<std::string> stored;
    while (rows.Step()) {
      std::string row;
      for (int col = 0; col < 6; ++col) row += rows.ColumnString(col) + "|";
      stored.push_back(row);
    }
    EXPECT_EQ(
        (std::vector<std::string>{
            "-5|6|real|" + std::string("name\0with NUL", 13) + "|" + std::string(3000, 'p') + "||",
            "1|2|integer||/first|one|",
            "3|4|integer||/second|two|",
        }),
        stored);
  });
}

TEST_F(CacheManagerTest, OneBadWriteAmongFiftyIsIsolated) {
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(7, 7), ""));
    manager_->RunTasks();
    for (int i = 0; i < 50; ++i) {
      // Write 20 repeats a stored id: it fails in the batch and again alone.
      UniqueID id = i == 20 ? UniqueID(7, 7) : UniqueID(100 + i, 0);
      manager_->PushTask(NewPhotoWrite(manager_.get(), id, i == 20 ? "/bad" : ""));
    }
    int checks = logging::GetCheckFailureCount();
    manager_->RunTasks();
    EXPECT_GT(logging::GetCheckFailureCount(), checks);
    EXPECT_EQ(0u, manager_->queued_task_count());
    // The dropped write leaves no pending value behind.
    std::string path;
    EXPECT_TRUE(manager_->GetPhotoSharedPath(UniqueID(7, 7), &path));
    EXPECT_EQ("", path);
  });
  EXPECT_EQ(50, CountPhotos());
  EXPECT_EQ(std::string::npos, g_errors.find("错误的task"));
}

TEST_F(CacheManagerTest, AWriteThatSucceedsAloneIsReported) {
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(5, 5), ""));
    manager_->RunTasks();
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(1, 0), ""));
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(5, 5), "/again"));  // Fails now.
    manager_->PushTask(NewDeletePhoto(manager_.get(), UniqueID(5, 5)));           // Frees its id.
    manager_->RunTasks();
    EXPECT_EQ(0u, manager_->queued_task_count());
    std::string path;
    EXPECT_TRUE(manager_->GetPhotoSharedPath(UniqueID(5, 5), &path));
    EXPECT_EQ("/again", path);
  });
  EXPECT_NE(std::string::npos, g_errors.find("错误的task"));
  EXPECT_EQ(2, CountPhotos());
}

TEST_F(CacheManagerTest, WritesLeftQueuedByAFailedRecoveryKeepTheirValuesAndRunAgain) {
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(1, 0), ""));
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(2, 0), ""));
    manager_->RunTasks();
    // Two bad writes: recovery drops the first and leaves the rest queued.
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(1, 0), "/bad1"));
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(3, 0), "/good3"));
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(2, 0), "/bad2"));
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(4, 0), "/good4"));
    manager_->RunTasks();
    EXPECT_NE(std::string::npos, g_errors.find("严重错误，无法恢复"));
    EXPECT_EQ(3u, manager_->queued_task_count());
    EXPECT_TRUE(manager_->run_scheduled());  // Another run is armed.
    std::string path;
    EXPECT_TRUE(manager_->GetPhotoSharedPath(UniqueID(4, 0), &path));
    EXPECT_EQ("/good4", path);  // Still pending, still visible.
    manager_->RunTasks();
    EXPECT_EQ(0u, manager_->queued_task_count());
    EXPECT_TRUE(manager_->pending_photos().empty());
  });
  EXPECT_EQ(4, CountPhotos());
}

TEST_F(CacheManagerTest, ALoneRetryOfSeveralStatementsIsAppliedWholeOrNotAtAll) {
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(1, 0), ""));
    manager_->RunTasks();
    // One write of two statements: a new row, then a row that already exists.
    cache::DBTask* task = NewPhotoWrite(manager_.get(), UniqueID(2, 0), "");
    sql::Statement* again =
        manager_->NewWriteStatement("INSERT INTO photos (id1, id2, LastModify) VALUES (?, ?, ?)");
    again->BindInt64(0, 1);
    again->BindInt64(1, 0);
    again->BindInt64(2, 1);
    task->AddStatement(again);
    manager_->PushTask(task);
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(3, 0), ""));
    manager_->RunTasks();
    EXPECT_EQ(0u, manager_->queued_task_count());
  });
  // The failed write left nothing half-applied; the write behind it landed.
  EXPECT_EQ(2, CountPhotos());
}

TEST_F(CacheManagerTest, AWriteThatFindsTheDiskFullWaitsAloneUntilThereIsRoom) {
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(1, 0), ""));
    manager_->RunTasks();
    ASSERT_NO_FATAL_FAILURE(LetTheDatabaseGrowByTwoPagesOnly());
    const std::string large(1 << 20, 'p');
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(2, 0), "/2"));
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(3, 0), large));
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(4, 0), "/4"));
    manager_->RunTasks();
    // Nothing is dropped, and the one that does not fit holds back no
    // other: it waits alone, still seen.
    EXPECT_EQ(1u, manager_->queued_task_count());
    EXPECT_EQ(1u, manager_->waiting_task_count());
    EXPECT_TRUE(manager_->run_scheduled());
    std::string path;
    EXPECT_TRUE(manager_->GetPhotoSharedPath(UniqueID(3, 0), &path));
    EXPECT_EQ(large, path);
  });
  EXPECT_EQ(3, CountPhotos());
  OnDB([&] {
    // Room again: the next run stores it.
    ASSERT_TRUE(manager_->photo_db()->db().Execute("PRAGMA max_page_count=1073741823"));
    manager_->RunTasks();
    EXPECT_EQ(0u, manager_->queued_task_count());
    std::string path;
    EXPECT_TRUE(manager_->GetPhotoSharedPath(UniqueID(3, 0), &path));
    EXPECT_EQ(std::string(1 << 20, 'p'), path);
  });
  EXPECT_EQ(4, CountPhotos());
}

// After each run the pending values are exactly those of the writes still
// queued: a stored write's value goes, a waiting one's stays, and a photo
// whose earlier write was stored while its later one waits shows the later.
TEST_F(CacheManagerTest, PendingValuesAreThoseOfTheWritesStillQueued) {
  const std::string large(1 << 20, 'p');
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(1, 0), ""));
    manager_->RunTasks();
    ASSERT_NO_FATAL_FAILURE(LetTheDatabaseGrowByTwoPagesOnly());
    sql::Connection& db = manager_->photo_db()->db();
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(2, 0), "/2"));
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(3, 0), large));
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(5, 0), "/5"));
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(5, 0), large, "INSERT OR REPLACE"));
    manager_->RunTasks();
    EXPECT_EQ(2u, manager_->waiting_task_count());
    EXPECT_EQ(2u, manager_->pending_photos().size());
    EXPECT_EQ(0u, manager_->pending_photos().count(UniqueID(2, 0)));
    for (const UniqueID& id : {UniqueID(2, 0), UniqueID(3, 0), UniqueID(5, 0)}) {
      std::string path;
      EXPECT_TRUE(manager_->GetPhotoSharedPath(id, &path)) << id;
      EXPECT_EQ(id == UniqueID(2, 0) ? "/2" : large, path) << id;
    }
    ASSERT_TRUE(db.Execute("PRAGMA max_page_count=1073741823"));
    manager_->RunTasks();
    EXPECT_EQ(0u, manager_->queued_task_count());
    EXPECT_TRUE(manager_->pending_photos().empty());
    std::string path;
    EXPECT_TRUE(manager_->GetPhotoSharedPath(UniqueID(5, 0), &path));
    EXPECT_EQ(large, path);
  });
  EXPECT_EQ(4, CountPhotos());
}

TEST_F(CacheManagerTest, FinalCommitsWhatIsQueuedAndClosesTheCache) {
  OnDB([&] {
    ASSERT_TRUE(manager_->EnsureDB());
    manager_->PushTask(NewPhotoWrite(manager_.get(), UniqueID(1, 0), ""));
  });
  manager_->Final();
  OnDB([&] {
    EXPECT_FALSE(manager_->EnsureDB());
    EXPECT_EQ(0u, manager_->queued_task_count());
  });
  EXPECT_EQ(1, CountPhotos());
}

TEST_F(CacheManagerTest, TooNewDatabaseLeavesTheCacheUnavailable) {
  {
    sql::Connection db;
    ASSERT_TRUE(db.Open((dir_ / "photo.db").string()));
    ASSERT_TRUE(db.Execute("CREATE TABLE photos (id1 INT64)"));
    sql::MetaTable meta;
    ASSERT_TRUE(meta.Init(&db, 7, 6));
  }
  OnDB([&] {
    EXPECT_FALSE(manager_->EnsureDB());
    EXPECT_FALSE(manager_->EnsureDB());
    EXPECT_EQ(nullptr, *manager_->meta_table_place());
    manager_->RunTasks();  // No database: nothing happens.
  });
}

// An operation that reaches the DB thread after the manager was deleted
// there does nothing: its body never runs and its callback goes unrun.
TEST_F(CacheManagerTest, OperationsAfterTheManagerIsGoneDoNothing) {
  // Marks |deleted| when the callback holding it is destroyed.
  struct DeletionMark {
    explicit DeletionMark(bool* deleted) : deleted(deleted) {}
    DeletionMark(DeletionMark&& other) noexcept : deleted(std::exchange(other.deleted, nullptr)) {}
    ~DeletionMark() {
      if (deleted) *deleted = true;
    }
    bool* deleted;
  };
  base::WaitableEvent block(true, false);
  BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [&] { block.Wait(); });
  CacheManager* manager = manager_.release();
  BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [manager] { delete manager; });
  bool ran = false, deleted = false;
  manager->SetPhotoTimestamp(7);  // Queued behind the deletion.
  manager->GetPhotoTimestamp([&ran, mark = DeletionMark(&deleted)](int64) { ran = true; });
  block.Signal();
  db_thread_.reset();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(deleted);
  EXPECT_EQ("", g_errors);
}

}  // namespace

// A photo database that is damaged or another program's is set aside and a
// new one made at once, keeping the queued work that can still be read.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "core/cache/cache_manager.h"
#include "core/cache/photo_db_rescue.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"
#include "core/sql/connection.h"
#include "gtest/gtest.h"
#include "tests/common/crash_child.h"
#include "tests/disk/disk_cache_test.h"
#include "tests/disk/fault_vfs.h"

namespace disk_test {
namespace {

const UniqueID kLocalAlbum(1, 10);
const UniqueID kServiceAlbum(2, 10);
const UniqueID kPhotoA(1, 20);
const UniqueID kPhotoB(2, 20);
const UniqueID kPhotoLost(3, 20);
const UniqueID kExport(9, 30);

class DamagedDatabaseTest : public DiskCacheTest {
 protected:
  // The queued work of a run: an album made by an import with one upload,
  // an upload into an album of the service, an upload whose record no
  // longer names its file, and an export. The first upload's file has the
  // identity noted at its import.
  void MakeQueuedWork() {
    manager_->AppendCollection(NewAlbum(kLocalAlbum, "新相册", true), nullptr);
    manager_->AppendCollection(NewAlbum(kServiceAlbum, "旅行", false), nullptr);
    scoped_refptr<Protobuf::Photo> a = NewPhoto(kPhotoA, "a.jpg");
    a->SetExtension(Protobuf::PhotoExtend::file_size, 12345);
    a->SetExtension(Protobuf::PhotoExtend::file_time, 1700000000);
    a->SetExtension(Protobuf::PhotoExtend::file_md5, std::string(16, 'Z'));
    manager_->AppendPhoto(kLocalAlbum, kPhotoA, a, FilePath("/pictures/a.jpg"), nullptr);
    manager_->SetPhotoThumbnail(kPhotoA, Bytes("thumbnail of a"));
    manager_->AppendPhoto(kServiceAlbum, kPhotoB, NewPhoto(kPhotoB, "b.jpg"),
                          FilePath("/pictures/b.jpg"), nullptr);
    manager_->AppendPhoto(kServiceAlbum, kPhotoLost, NewPhoto(kPhotoLost, "丢失.jpg"),
                          FilePath("/pictures/丢失.jpg"), nullptr);
    scoped_refptr<Protobuf::TaskList> exports(new Protobuf::TaskList);
    Protobuf::Task* task = exports->add_tasks();
    task->set_id(kExport.ToBytes());
    task->set_photo(kPhotoB.ToBytes());
    task->set_collection_id(kServiceAlbum.ToBytes());
    task->set_type(Protobuf::TASK_DOWNLOAD);
    task->set_param("/export");
    manager_->AppendDownload(exports);
    Restart();
    Exec("UPDATE photos SET SrcFile=NULL, OriginalFile=NULL WHERE id1=3");
  }

  void Exec(const std::string& sql) {
    sql::Connection db;
    ASSERT_TRUE(db.Open((user_ / "photo.db").string()));
    ASSERT_TRUE(db.Execute(sql.c_str())) << sql;
  }

  fs::path db_path() const { return user_ / "photo.db"; }

  // One table that is not the cache's: the file is set aside, its uploads
  // can be read.
  void ReplaceOneTable() {
    sql::Connection db;
    ASSERT_TRUE(db.Open(db_path().string()));
    ASSERT_TRUE(db.Execute("DROP TABLE Contacts"));
    ASSERT_TRUE(db.Execute("CREATE TABLE Contacts (who TEXT)"));
  }

  // The upload rows the cache answers, whenever it answers: the answer
  // outlives the call.
  struct UploadAnswer {
    int answers = 0;
    std::vector<UniqueID> ids;
  };
  std::shared_ptr<UploadAnswer> AskForUploads() {
    auto answer = std::make_shared<UploadAnswer>();
    manager_->GetUploadList([answer](const scoped_refptr<Protobuf::TaskList>& list, bool) {
      ++answer->answers;
      for (const Protobuf::Task& task : list->tasks())
        answer->ids.push_back(UniqueID::FromBytes(task.photo()));
    });
    Settle();
    return answer;
  }

  // The files set aside, and the marks of those whose work is not yet
  // carried over.
  std::vector<fs::path> SetAsideFiles() {
    std::vector<fs::path> files;
    for (const fs::path& p : FilesStartingWith("photo.db.damaged-")) {
      if (p.extension() != ".rescue") files.push_back(p);
    }
    return files;
  }
  size_t Marks() { return FilesStartingWith("photo.db.damaged-").size() - SetAsideFiles().size(); }
};

// Writes |bytes| over the whole file.
void Overwrite(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RandomBytes(size_t size) {
  std::mt19937 random(59);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// Every table of the cache under its name, with other columns.
void MakeForeign(const fs::path& path) {
  fs::remove(path);
  sql::Connection db;
  ASSERT_TRUE(db.Open(path.string()));
  for (const char* table : {"collections", "collectionPhotoPairs", "collectionsShared", "Contacts",
                            "photos", "Thumbnail", "Task"}) {
    ASSERT_TRUE(db.Execute(
        (std::string("CREATE TABLE ") + table + " (id INTEGER PRIMARY KEY, body TEXT)").c_str()));
    ASSERT_TRUE(db.Execute(
        (std::string("INSERT INTO ") + table + " (body) VALUES ('another program')").c_str()));
  }
  ASSERT_TRUE(
      db.Execute("CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value "
                 "LONGVARCHAR)"));
  ASSERT_TRUE(db.Execute("INSERT INTO meta VALUES ('version', 5), ('last_compatible_version', 4)"));
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path&)> damage;
  bool readable;
  // Uploads carried over; -1: whatever can be read (the answer and the
  // notice must agree).
  int kept;
  std::vector<std::string> named;
};

TEST_F(DamagedDatabaseTest, ADamagedOrForeignDatabaseIsSetAsideAndANewOneMadeAtOnce) {
  const std::vector<DamageCase> cases = {
      {"random bytes",
       [](const fs::path& p) { Overwrite(p, RandomBytes(64 * 1024)); },
       false,
       0,
       {}},
      {"zeros",
       [](const fs::path& p) { Overwrite(p, std::string(64 * 1024, '\0')); },
       false,
       0,
       {}},
      {"cut to half",
       [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); },
       false,
       -1,
       {}},
      {"cut to 4 KB", [](const fs::path& p) { fs::resize_file(p, 4096); }, false, -1, {}},
      {"tables of another program", &MakeForeign, true, 0, {}},
      // One table that is not the cache's is enough; the uploads are read.
      {"one table of another program",
       [this](const fs::path&) { ReplaceOneTable(); },
       true,
       2,
       {"丢失.jpg"}},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    MakeQueuedWork();
    DeleteManager();
    c.damage(db_path());
    const std::string damaged = ReadAll(db_path());
    ClearNotices();
    NewManager();

    // The first operation finds the file unusable: it is set aside and the
    // queued work that can be read is there at once.
    int answers = 0;
    std::vector<UniqueID> uploads = UploadList(&answers);
    ASSERT_EQ(1, answers);
    std::vector<fs::path> aside = FilesStartingWith("photo.db.damaged-");
    ASSERT_EQ(1u, aside.size());
    EXPECT_EQ(damaged, ReadAll(aside[0]));  // kept whole, for a bug report
    EXPECT_TRUE(FilesStartingWith("photo.db-").empty());

    std::vector<scoped_refptr<cache::CacheNotice> > notices = Notices();
    ASSERT_EQ(1u, notices.size());
    const cache::CacheNotice& notice = *notices[0];
    EXPECT_EQ(cache::CacheNotice::kDatabaseSetAside, notice.kind);
    EXPECT_EQ(aside[0].string(), notice.set_aside.value());
    EXPECT_EQ(c.readable, notice.readable);
    EXPECT_EQ(static_cast<int>(uploads.size()), notice.uploads_kept);
    if (c.kept >= 0) {
      EXPECT_EQ(c.kept, notice.uploads_kept);
      EXPECT_EQ(c.named, notice.not_kept.photos);
    }
    if (c.kept == 2) {
      EXPECT_EQ((std::vector<UniqueID>{kPhotoA, kPhotoB}), uploads);
      // Its album (made by the import) and its thumbnail came along; the
      // service's album is worked again by the next synchronisation, and
      // the export goes on.
      EXPECT_EQ(1, QueryInt("SELECT NotUpload FROM collections WHERE id1=1"));
      EXPECT_EQ(0, QueryInt("SELECT LastModify FROM collections WHERE id1=2"));
      EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM Thumbnail WHERE id1=1"));
      EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM Task WHERE type=1"));
      EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM collectionPhotoPairs WHERE photoid1=2"));
    }

    // The new cache stores and answers.
    manager_->AppendPhoto(kLocalAlbum, UniqueID(7, 70), NewPhoto(UniqueID(7, 70), "new.jpg"),
                          FilePath("/pictures/new.jpg"), nullptr);
    EXPECT_TRUE(manager_->Flush());
    EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM photos WHERE id1=7"));
    // Told once: neither later operations nor the next run tell again.
    UploadList();
    Restart();
    UploadList();
    EXPECT_EQ(1u, Notices().size());
    EXPECT_EQ(1u, FilesStartingWith("photo.db.damaged-").size());
  }
}

// A file that turns out damaged while the cache uses it is set aside then,
// and the writes still queued go to the new one.
TEST_F(DamagedDatabaseTest, DamageFoundWhileInUseSetsTheFileAsideAndKeepsTheQueue) {
  MakeQueuedWork();
  ASSERT_EQ(3u, UploadList().size());
  manager_->UpdatePhoto(NewPhoto(UniqueID(8, 80), "queued.jpg"));
  Settle();
  OnDB([&] {
    ASSERT_EQ(1u, manager_->queued_task_count());
    // What a statement meeting a damaged page reports.
    manager_->photo_db()->db().OnSqliteError(11 /* SQLITE_CORRUPT */, "SELECT");
  });
  std::vector<UniqueID> uploads = UploadList();
  EXPECT_EQ((std::vector<UniqueID>{kPhotoA, kPhotoB}), uploads);
  EXPECT_EQ(1u, FilesStartingWith("photo.db.damaged-").size());
  ASSERT_EQ(1u, Notices().size());
  EXPECT_TRUE(manager_->Flush());
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM photos WHERE id1=8"));
}

// A kill right after each step of setting the file aside: the next start
// carries the queued uploads over (or finds them carried over), tells the
// user unless that was done before the kill, and leaves one file set aside
// and no mark.
TEST_F(DamagedDatabaseTest, AKillAtAnyStepOfTheSetAsideLosesNoQueuedUpload) {
  struct Case {
    cache::SetAsideStep killed_after;
    bool told_before_the_kill;
  } cases[] = {
      {cache::SetAsideStep::kMovedAside, false}, {cache::SetAsideStep::kRead, false},
      {cache::SetAsideStep::kNewMade, false},    {cache::SetAsideStep::kCarriedOver, false},
      {cache::SetAsideStep::kTold, true},        {cache::SetAsideStep::kDone, true},
  };
  for (const Case& c : cases) {
    const int step = static_cast<int>(c.killed_after) + 1;
    SCOPED_TRACE("killed after step " + std::to_string(step));
    StartAfresh();
    MakeQueuedWork();
    DeleteManager();
    ReplaceOneTable();

    int fd = -1;
    pid_t pid = crash_test::StartChild(
        {DISK_SET_ASIDE_CHILD_PATH, user_.string(), std::to_string(step)}, &fd);
    ASSERT_GT(pid, 0);
    std::string output;
    char ch;
    while (read(fd, &ch, 1) == 1) output.push_back(ch);
    close(fd);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << output;
    EXPECT_EQ(c.told_before_the_kill ? "told\n" : "", output);
    EXPECT_EQ(1u, SetAsideFiles().size());

    ClearNotices();
    NewManager();
    EXPECT_EQ((std::vector<UniqueID>{kPhotoA, kPhotoB}), UploadList());
    EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM Task WHERE type=1"));
    EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM Thumbnail WHERE id1=1"));
    std::vector<scoped_refptr<cache::CacheNotice> > notices = Notices();
    const bool told_now = c.killed_after != cache::SetAsideStep::kDone;
    ASSERT_EQ(told_now ? 1u : 0u, notices.size());
    if (told_now) {
      EXPECT_EQ(2, notices[0]->uploads_kept);
      EXPECT_EQ((std::vector<std::string>{"丢失.jpg"}), notices[0]->not_kept.photos);
    }
    EXPECT_EQ(1u, SetAsideFiles().size());
    EXPECT_EQ(0u, Marks());
    EXPECT_TRUE(FilesStartingWith("photo.db-").empty());
    // Not carried over twice: the next start finds nothing to do.
    Restart();
    EXPECT_EQ((std::vector<UniqueID>{kPhotoA, kPhotoB}), UploadList());
    EXPECT_EQ(notices.size(), Notices().size());
  }
}

// No room for the new database (a full disk) while the file is set aside:
// the queued uploads wait in the file set aside and are named at that start
// and the next; once there is room they are carried over, the same run.
TEST_F(DamagedDatabaseTest, WithNoRoomForANewDatabaseTheQueuedUploadsWaitAndAreNamed) {
  MakeQueuedWork();
  DeleteManager();
  ReplaceOneTable();
  FaultVfs vfs(dir_.string());
  vfs.Set(FaultVfs::kDiskFull, 0);
  ClearNotices();
  NewManager();
  std::shared_ptr<UploadAnswer> held = AskForUploads();
  EXPECT_EQ(0, held->answers);  // it waits for the new database
  auto expect_waiting = [&](size_t count) {
    std::vector<scoped_refptr<cache::CacheNotice> > notices = Notices();
    ASSERT_EQ(count, notices.size());
    const cache::CacheNotice& notice = *notices.back();
    EXPECT_EQ(cache::CacheNotice::kDatabaseSetAside, notice.kind);
    EXPECT_FALSE(notice.new_cache_made);
    EXPECT_EQ(0, notice.uploads_kept);
    EXPECT_EQ((std::vector<std::string>{"a.jpg", "b.jpg"}), notice.uploads_waiting);
    EXPECT_EQ((std::vector<std::string>{"丢失.jpg"}), notice.not_kept.photos);
    EXPECT_EQ(1u, Marks());
  };
  expect_waiting(1);
  Advance(10 * 60 * 1000);  // still full: tried again, told once
  expect_waiting(1);
  EXPECT_EQ(0, held->answers);

  // Closed while full; the next start is still full and tells again.
  Restart();
  EXPECT_TRUE(cache::CacheManager::TakeNotKeptAtExit().empty());
  held = AskForUploads();
  expect_waiting(2);

  // Room again: the waiting query is answered with the uploads carried over.
  vfs.Set(FaultVfs::kNone);
  Advance(10 * 60 * 1000);
  EXPECT_EQ(1, held->answers);
  EXPECT_EQ((std::vector<UniqueID>{kPhotoA, kPhotoB}), held->ids);
  std::vector<scoped_refptr<cache::CacheNotice> > notices = Notices();
  ASSERT_EQ(3u, notices.size());
  EXPECT_TRUE(notices[2]->new_cache_made);
  EXPECT_EQ(2, notices[2]->uploads_kept);
  EXPECT_EQ(0u, Marks());
  EXPECT_EQ(1u, SetAsideFiles().size());
  Restart();
  EXPECT_EQ((std::vector<UniqueID>{kPhotoA, kPhotoB}), UploadList());
  EXPECT_EQ(3u, Notices().size());
}

// What belongs to the queued work comes along with it: the identity of
// each upload's file (without it the upload would go unchecked) and the
// user's changes the service has not taken; what cannot be read is named.
TEST_F(DamagedDatabaseTest, TheUploadsFileIdentitiesAndTheKeptChangesComeAlong) {
  struct Case {
    const char* name;
    const char* replaced;  // a table of another program's in its place
    int kept;
    std::vector<std::string> named;
    int changes_lost;
  } cases[] = {
      {"everything readable", nullptr, 2, {"丢失.jpg"}, 0},
      {"kept changes unreadable", "KeptChanges", 2, {"丢失.jpg"}, 2},
      {"file identities unreadable", "UploadFiles", 0, {"a.jpg", "b.jpg", "丢失.jpg"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    manager_->KeepChange(kServiceAlbum, 3, "cover");
    manager_->KeepChange(kPhotoB, 4, "note");
    MakeQueuedWork();
    DeleteManager();
    ReplaceOneTable();
    if (c.replaced) {
      Exec(std::string("DROP TABLE ") + c.replaced);
      Exec(std::string("CREATE TABLE ") + c.replaced + " (who TEXT)");
      Exec(std::string("INSERT INTO ") + c.replaced + " VALUES ('a'), ('b')");
    }
    ClearNotices();
    NewManager();
    UploadList();
    std::vector<scoped_refptr<cache::CacheNotice> > notices = Notices();
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(c.kept, notices[0]->uploads_kept);
    EXPECT_EQ(c.named, notices[0]->not_kept.photos);
    EXPECT_EQ(c.changes_lost, notices[0]->changes_lost);
    EXPECT_FALSE(notices[0]->changes_unknown);
    if (c.kept > 0) {
      EXPECT_EQ(12345, QueryInt("SELECT FileSize FROM UploadFiles WHERE photoid1=1"));
      EXPECT_EQ(1700000000, QueryInt("SELECT FileTime FROM UploadFiles WHERE photoid1=1"));
      EXPECT_EQ(16, QueryInt("SELECT length(MD5) FROM UploadFiles WHERE photoid1=1"));
    }
    EXPECT_EQ(c.changes_lost ? 0 : 2, QueryInt("SELECT COUNT(*) FROM KeptChanges"));
    if (!c.changes_lost)
      EXPECT_EQ(4, QueryInt("SELECT kind FROM KeptChanges ORDER BY seq DESC LIMIT 1"));
  }
}

}  // namespace
}  // namespace disk_test

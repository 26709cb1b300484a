// Download (export) tasks and upload lists of the photo cache.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/thread.h"
#include "core/cache/cache_db_task.h"
#include "sync_tasks_test_fixture.h"

namespace cache_ops_test {
namespace {

using cache::CacheManager;

// Marks a task that belongs to no collection, as when a single photo is exported to a file. It
// must come back from the database as the same value.
const UniqueID kUnset = UniqueID::Unset();

// |id| is the task's own id and |photo| the photo it works on. |param| is the target: a folder for
// TASK_DOWNLOAD, a file path for TASK_DOWNLOADTOFILE. Status and error code are filled in so that
// a test can show they do not come back.
void AddTask(Protobuf::TaskList* list, const UniqueID& id, const UniqueID& photo,
             const UniqueID& collection, Protobuf::TaskType type, const std::string& param) {
  Protobuf::Task* task = list->add_tasks();
  task->set_id(id.ToBytes());
  task->set_photo(photo.ToBytes());
  task->set_collection_id(collection.ToBytes());
  task->set_type(type);
  task->set_param(param);
  task->set_status(Protobuf::Task::ST_Runing);  // Never stored.
  task->set_error_code(3);
}

class DownloadTasksTest : public CacheOpsTest {
 protected:
  Answers GetDownloads() {
    Answers answers;
    // The callback holds a pointer to the local |answers|, so Flush() has to deliver the answer
    // before this method returns.
    manager_->GetDownloadList(std::bind_front(&Answers::OnDownloadList, &answers));
    Flush();
    return answers;
  }
  // The tasks' ids as they were answered.
  static std::vector<UniqueID> TaskIds(const Protobuf::TaskList& list) {
    std::vector<UniqueID> ids;
    for (const auto& t : list.tasks()) ids.push_back(UniqueID::FromBytes(t.id()));
    return ids;
  }
};

TEST_F(DownloadTasksTest, AnExportJobIsStoredAsOneWriteAndReadBackAfterARestart) {
  // Non-ASCII text, and a space in the file name below, check that paths come back byte for byte.
  const std::string folder = "/home/用户/导出";
  const std::string file = "/home/用户/照片 1.jpg";
  // The low half needs more than 32 bits and the high half is negative, so a narrowed or unsigned
  // column would change the id.
  const UniqueID album(0x1122334455667788LL, -2);
  scoped_refptr<Protobuf::TaskList> folder_job(new Protobuf::TaskList);
  AddTask(folder_job.get(), UniqueID(1, 100), UniqueID(11, 0), album, Protobuf::TASK_DOWNLOAD,
          folder);
  AddTask(folder_job.get(), UniqueID(2, 100), UniqueID(12, 0), album, Protobuf::TASK_DOWNLOAD,
          folder);
  AddTask(folder_job.get(), UniqueID(3, 100), UniqueID(13, 0), album, Protobuf::TASK_DOWNLOAD,
          folder);
  scoped_refptr<Protobuf::TaskList> file_job(new Protobuf::TaskList);
  AddTask(file_job.get(), UniqueID(4, 100), UniqueID(14, 0), kUnset, Protobuf::TASK_DOWNLOADTOFILE,
          file);
  manager_->AppendDownload(folder_job);
  manager_->AppendDownload(file_job);
  Flush();
  // Two jobs with four tasks make two queue entries: a list is queued as one write, not one for
  // each task.
  OnDB([&] { EXPECT_EQ(2u, manager_->queued_task_count()); });
  // An upload row of the same table is never a download.
  Exec("INSERT INTO Task VALUES (11, 0, 11, 0, 500, 0, 0, NULL)");

  // Nothing has been committed up to here, so the restart itself has to write out the queued jobs.
  Restart();
  EXPECT_EQ(3, QueryInt("SELECT COUNT(*) FROM Task WHERE type=1 AND param='" + folder + "'"));
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM Task WHERE type=2 AND param='" + file + "'"));
  Answers answers = GetDownloads();
  ASSERT_EQ(1, answers.calls);
  ASSERT_TRUE(answers.tasks);
  // The table holds five rows; the upload row is left out of the answer.
  ASSERT_EQ(4, answers.tasks->tasks_size());
  for (const Protobuf::Task& t : answers.tasks->tasks()) {
    UniqueID id = UniqueID::FromBytes(t.id());
    // Task ids 1 to 4 were given photos 11 to 14, so the link can be checked from the id alone,
    // whatever the order of the answer.
    EXPECT_EQ(UniqueID(id.low + 10, 0), UniqueID::FromBytes(t.photo()));
    EXPECT_FALSE(t.has_status());
    EXPECT_FALSE(t.has_error_code());
    if (id.low == 4) {
      EXPECT_EQ(Protobuf::TASK_DOWNLOADTOFILE, t.type());
      EXPECT_EQ(file, t.param());
      EXPECT_EQ(kUnset, UniqueID::FromBytes(t.collection_id()));
    } else {
      EXPECT_EQ(Protobuf::TASK_DOWNLOAD, t.type());
      EXPECT_EQ(folder, t.param());
      EXPECT_EQ(album, UniqueID::FromBytes(t.collection_id()));
    }
  }
}

TEST_F(DownloadTasksTest, DeletingRemovesOnlyThatTask) {
  scoped_refptr<Protobuf::TaskList> job(new Protobuf::TaskList);
  for (int i = 1; i <= 3; ++i)
    AddTask(job.get(), UniqueID(i, 7), UniqueID(i, 0), UniqueID(9, 9), Protobuf::TASK_DOWNLOAD,
            "/x");
  manager_->AppendDownload(job);
  Commit();
  // Noted before the deletes, because removing a task that does not exist must not count as a
  // failed write.
  int checks = logging::GetCheckFailureCount();
  manager_->DeleteDownloadPhoto(UniqueID(2, 7));
  manager_->DeleteDownloadPhoto(UniqueID(2, 8));    // Only the low half matches: nothing.
  manager_->DeleteDownloadPhoto(UniqueID(42, 42));  // No such task: nothing.
  Flush();
  Commit();
  EXPECT_EQ(checks, logging::GetCheckFailureCount());  // Every write succeeded.
  Answers answers = GetDownloads();
  ASSERT_TRUE(answers.tasks);
  EXPECT_EQ((std::vector<UniqueID>{UniqueID(1, 7), UniqueID(3, 7)}), TaskIds(*answers.tasks));
}

TEST_F(DownloadTasksTest, EachJobIsOneWriteAndAFailingJobHoldsBackNoOther) {
  scoped_refptr<Protobuf::TaskList> good(new Protobuf::TaskList);
  AddTask(good.get(), UniqueID(1, 1), UniqueID(1, 0), kUnset, Protobuf::TASK_DOWNLOADTOFILE,
          "/a.jpg");
  scoped_refptr<Protobuf::TaskList> bad(new Protobuf::TaskList);
  // The first job already uses the id (1, 1), so this whole job is expected to fail.
  AddTask(bad.get(), UniqueID(1, 1), UniqueID(3, 0), kUnset, Protobuf::TASK_DOWNLOAD,
          "/d");  // Id taken.
  AddTask(bad.get(), UniqueID(1, 1), UniqueID(4, 0), kUnset, Protobuf::TASK_DOWNLOAD, "/d");
  scoped_refptr<Protobuf::TaskList> later(new Protobuf::TaskList);
  AddTask(later.get(), UniqueID(5, 1), UniqueID(5, 0), UniqueID(8, 8), Protobuf::TASK_DOWNLOAD,
          "/e");
  AddTask(later.get(), UniqueID(6, 1), UniqueID(6, 0), UniqueID(8, 8), Protobuf::TASK_DOWNLOAD,
          "/e");
  manager_->AppendDownload(good);
  manager_->AppendDownload(bad);
  manager_->AppendDownload(later);
  Flush();
  // All three jobs are accepted. The clash of ids shows only when the batch runs, not when a job
  // is queued.
  OnDB([&] { EXPECT_EQ(3u, manager_->queued_task_count()); });
  Commit();
  OnDB([&] { EXPECT_EQ(0u, manager_->queued_task_count()); });  // The bad job is dropped.
  Answers answers = GetDownloads();
  ASSERT_TRUE(answers.tasks);
  // The failing job sits in the middle, so the presence of 5 and 6 shows that the batch goes on
  // after it.
  EXPECT_EQ((std::vector<UniqueID>{UniqueID(1, 1), UniqueID(5, 1), UniqueID(6, 1)}),
            TaskIds(*answers.tasks));
  // The row with id (1, 1) still points to photo 1; the bad job's photos 3 and 4 did not replace
  // it.
  EXPECT_EQ(UniqueID(1, 0), UniqueID::FromBytes(answers.tasks->tasks(0).photo()));
}

TEST_F(DownloadTasksTest, EmptyOrMissingListsStoreNothing) {
  manager_->AppendDownload(new Protobuf::TaskList);
  manager_->AppendDownload(nullptr);
  Flush();
  Commit();
  OnDB([&] { EXPECT_EQ(0u, manager_->queued_task_count()); });
  Answers answers = GetDownloads();
  ASSERT_EQ(1, answers.calls);
  // Having no tasks is still an answer, with a list object that callers can read.
  ASSERT_TRUE(answers.tasks);
  EXPECT_EQ(0, answers.tasks->tasks_size());
}

TEST_F(DownloadTasksTest, TheListIsReadFromTheFileOnly) {
  scoped_refptr<Protobuf::TaskList> job(new Protobuf::TaskList);
  AddTask(job.get(), UniqueID(1, 1), UniqueID(1, 0), kUnset, Protobuf::TASK_DOWNLOADTOFILE,
          "/a.jpg");
  manager_->AppendDownload(job);
  // Flush() inside GetDownloads() lets posted work run but does not commit the batch, so the job
  // is still waiting when the table is read.
  Answers answers = GetDownloads();
  ASSERT_TRUE(answers.tasks);
  EXPECT_EQ(0, answers.tasks->tasks_size());  // Queued, not yet committed.
}

TEST_F(DownloadTasksTest, AClosedCacheStoresNothingAndDropsTheCallback) {
  // Opened before Final() so that the Task table exists for the count at the end.
  OnDB([&] { ASSERT_TRUE(manager_->EnsureDB()); });
  manager_->Final();
  scoped_refptr<Protobuf::TaskList> job(new Protobuf::TaskList);
  AddTask(job.get(), UniqueID(1, 1), UniqueID(1, 0), kUnset, Protobuf::TASK_DOWNLOADTOFILE,
          "/a.jpg");
  manager_->AppendDownload(job);
  bool ran = false, deleted = false;
  // The tracked callback records running and deletion separately: a dropped request must do the
  // second without the first.
  manager_->GetDownloadList(NewTracked<CacheManager::DownloadListCallback>(&ran, &deleted));
  Flush();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(0, QueryFileInt("SELECT COUNT(*) FROM Task"));
}

TEST_F(DownloadTasksTest, WithoutADBThreadTheCallbackIsDeletedUnrun) {
  db_thread_.reset();
  bool ran = false, deleted = false;
  manager_->GetDownloadList(NewTracked<CacheManager::DownloadListCallback>(&ran, &deleted));
  // Checked straight after the call with no Flush(): without a DB thread the callback has to be
  // deleted before GetDownloadList() returns.
  EXPECT_FALSE(ran);
  EXPECT_TRUE(deleted);
}

TEST_F(DownloadTasksTest, AnAnswerToALoopThatHasEndedIsDropped) {
  bool ran = false, deleted = false;
  // Manual reset and not signalled at first, so a wait blocks until Signal() is called.
  base::WaitableEvent release(true, false);
  // Holds the DB thread, so the query posted later cannot start until the caller's loop is gone.
  // Without it the order would depend on timing.
  BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [&] { release.Wait(); });
  {
    // The caller's loop ends before the DB thread gets to the body.
    base::Thread caller("caller");
    ASSERT_TRUE(caller.Start());
    base::WaitableEvent asked(true, false);
    // The request has to be made on the caller's thread, as the answer goes back to the loop from
    // which it was asked.
    caller.message_loop()->PostTask(FROM_HERE, [&] {
      manager_->GetDownloadList(NewTracked<CacheManager::DownloadListCallback>(&ran, &deleted));
      asked.Signal();
    });
    // Makes sure the query is posted before the thread is stopped; otherwise the test could end
    // without ever asking.
    asked.Wait();
    caller.Stop();
  }
  release.Signal();
  Flush();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(deleted);
}

// --- Upload lists ---------------------------------------------------------------

class UploadListTest : public CacheOpsTest {
 protected:
  Answers GetUploads() {
    Answers answers;
    manager_->GetUploadList(std::bind_front(&Answers::OnTasks, &answers));
    Flush();
    // Exactly one call: neither silence nor a second answer is accepted.
    EXPECT_EQ(1, answers.calls);
    return answers;
  }
  Answers GetCollections() {
    Answers answers;
    manager_->GetUploadCollectionList(std::bind_front(&Answers::OnIdList, &answers));
    Flush();
    EXPECT_EQ(1, answers.calls);
    return answers;
  }
};

TEST_F(UploadListTest, UploadRowsComeGroupedByCollection) {
  // Album A = (5, 1) sorts after album B = (2, 9) by collectionid1.
  Exec(
      "INSERT INTO Task VALUES "
      "(101, 1, 101, 1, 5, 1, 0, NULL), "
      "(201, 2, 201, 2, 2, 9, 0, NULL), "
      "(102, 1, 102, 1, 5, 1, 0, NULL), "
      "(301, 3, 301, 3, 2, 8, 0, NULL), "
      "(900, 9, 900, 9, 1, 1, 1, '/export'), "
      "(901, 9, 901, 9, 1, 1, 2, '/export/a.jpg')");
  Answers answers = GetUploads();
  EXPECT_TRUE(answers.ok);
  ASSERT_TRUE(answers.tasks);
  // The two export rows, types 1 and 2, are left out although their collection (1, 1) would sort
  // first.
  ASSERT_EQ(4, answers.tasks->tasks_size());
  std::vector<UniqueID> collections;
  for (const Protobuf::Task& t : answers.tasks->tasks()) {
    collections.push_back(UniqueID::FromBytes(t.collection_id()));
    // An upload has no id of its own; it is identified by its photo.
    EXPECT_EQ(t.id(), t.photo());
    // Two 64-bit halves make 16 bytes.
    EXPECT_EQ(16u, t.id().size());
    EXPECT_EQ(Protobuf::TASK_UPLOAD, t.type());
    EXPECT_TRUE(t.has_type());
    // The column is NULL in these rows, and the field must stay unset instead of becoming an empty
    // string.
    EXPECT_FALSE(t.has_param());
    EXPECT_FALSE(t.has_status());
    EXPECT_FALSE(t.has_error_code());
  }
  // Sorted by both halves: (2, 8) comes before (2, 9) although it was inserted later, and the two
  // rows of (5, 1), which another row separated, end up side by side.
  EXPECT_EQ((std::vector<UniqueID>{UniqueID(2, 8), UniqueID(2, 9), UniqueID(5, 1), UniqueID(5, 1)}),
            collections);
}

TEST_F(UploadListTest, NothingWaitingGivesEmptyListsAndTrue) {
  Answers uploads = GetUploads();
  // An empty queue is a success. |ok| lets a caller tell it from a read that failed.
  EXPECT_TRUE(uploads.ok);
  ASSERT_TRUE(uploads.tasks);
  EXPECT_EQ(0, uploads.tasks->tasks_size());
  Answers collections = GetCollections();
  ASSERT_TRUE(collections.id_list);
  EXPECT_EQ(0, collections.id_list->id_size());
}

TEST_F(UploadListTest, OnlyLocalOnlyCollectionsAreListed) {
  Exec(
      "INSERT INTO collections (id1, id2, Name, NotUpload) VALUES "
      "(1, 1, 'uploaded', 0), (2, 2, 'local', 1), (3, 3, 'default', NULL), (4, -4, 'local too', "
      "1)");
  // Leaves NotUpload out, so the row takes the column's default. Like the explicit NULL above, it
  // must not count as local only.
  Exec("INSERT INTO collections (id1, id2, Name) VALUES (5, 5, 'never flagged')");
  Answers answers = GetCollections();
  ASSERT_TRUE(answers.id_list);
  std::vector<UniqueID> ids;
  for (const std::string& bytes : answers.id_list->id()) {
    EXPECT_EQ(16u, bytes.size());
    ids.push_back(UniqueID::FromBytes(bytes));
  }
  // Both sides are sorted because the test fixes no order for this list.
  std::sort(ids.begin(), ids.end());
  std::vector<UniqueID> expected{UniqueID(2, 2), UniqueID(4, -4)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, ids);
  // Once the service has created it, an album leaves the list.
  Exec("UPDATE collections SET NotUpload=0 WHERE id1=2");
  answers = GetCollections();
  // Album (2, 2) has left, and only (4, -4) is still waiting to be created.
  ASSERT_EQ(1, answers.id_list->id_size());
  EXPECT_EQ(UniqueID(4, -4), UniqueID::FromBytes(answers.id_list->id(0)));
}

TEST_F(UploadListTest, QueuedWritesAreNotConsulted) {
  OnDB([&] {
    // The database must be open before write statements are made for it. A failing ASSERT leaves
    // only this lambda, not the test.
    ASSERT_TRUE(manager_->EnsureDB());
    manager_->PushTask(new cache::DBTask(
        manager_->NewWriteStatement("INSERT INTO Task VALUES (1, 1, 1, 1, 2, 2, 0, NULL)")));
    manager_->PushTask(new cache::DBTask(manager_->NewWriteStatement(
        "INSERT INTO collections (id1, id2, NotUpload) VALUES (2, 2, 1)")));
  });
  // Both reads go to the tables, so the two queued inserts stay invisible until Commit() below
  // runs them.
  EXPECT_EQ(0, GetUploads().tasks->tasks_size());
  EXPECT_EQ(0, GetCollections().id_list->id_size());
  Commit();
  EXPECT_EQ(1, GetUploads().tasks->tasks_size());
  EXPECT_EQ(1, GetCollections().id_list->id_size());
}

TEST_F(UploadListTest, AClosedCacheAnswersNeither) {
  manager_->Final();
  bool ran1 = false, deleted1 = false, ran2 = false, deleted2 = false;
  manager_->GetUploadList(NewTracked<CacheManager::TaskListCallback>(&ran1, &deleted1));
  manager_->GetUploadCollectionList(NewTracked<CacheManager::IdListCallback>(&ran2, &deleted2));
  // Lets both requests reach the closed cache before the flags are read.
  Flush();
  EXPECT_FALSE(ran1);
  EXPECT_TRUE(deleted1);
  EXPECT_FALSE(ran2);
  EXPECT_TRUE(deleted2);
}

}  // namespace
}  // namespace cache_ops_test

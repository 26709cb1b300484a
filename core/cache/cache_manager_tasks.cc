// Cache operations of the queued transfers: the download (export) tasks and
// the upload lists read back after log-in.

#include "base/logging.h"
#include "base/weak_ptr.h"
#include "core/cache/cache_db_task.h"
#include "core/cache/cache_manager.h"
#include "core/cache/photo_db.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/brindle_thread.h"
#include "core/sql/statement.h"

namespace cache {

namespace {

// Fills the three ids of a task from columns 0-5 of a Task row.
void ReadTaskIds(const sql::Statement& statement, Protobuf::Task* task) {
  // The column pairs follow the order in which AsyncAppendDownload binds them: low half first,
  // then high half. Swapping either side alone would give ids that match no photo.
  task->set_id(UniqueID::FromColumns(statement.ColumnInt64(0), statement.ColumnInt64(1)).ToBytes());
  task->set_photo(
      UniqueID::FromColumns(statement.ColumnInt64(2), statement.ColumnInt64(3)).ToBytes());
  task->set_collection_id(
      UniqueID::FromColumns(statement.ColumnInt64(4), statement.ColumnInt64(5)).ToBytes());
}

}  // namespace

// --- Public operations ---------------------------------------------------

void CacheManager::AppendDownload(const scoped_refptr<Protobuf::TaskList>& tasks) {
  // The meaning is built before the body is posted, with a null list counting as 0 photos.
  // AsyncAppendDownload sets the same kind and count on the DBTask it builds, so the posted body
  // and the queued write both carry them.
  WriteMeaning meaning;
  meaning.kind = WriteMeaning::kExport;
  meaning.count = tasks ? tasks->tasks_size() : 0;
  PostMeaningfulBody(meaning, &CacheManager::AsyncAppendDownload, tasks);
}

// The id is the one of the task, not of its photo: the DELETE matches id1 and id2 of the Task row.
void CacheManager::DeleteDownloadPhoto(const UniqueID& task_id) {
  PostBody(&CacheManager::AsyncDeleteDownloadPhoto, task_id);
}

// The query body receives a CallerLoop ahead of the callback and sends its result through that,
// rather than calling the callback directly.
void CacheManager::GetUploadList(TaskListCallback callback) {
  PostQuery(&CacheManager::AsyncGetUploadList, std::move(callback));
}

void CacheManager::GetUploadCollectionList(IdListCallback callback) {
  PostQuery(&CacheManager::AsyncGetUploadCollectionList, std::move(callback));
}

void CacheManager::GetDownloadList(DownloadListCallback callback) {
  PostQuery(&CacheManager::AsyncGetDownloadList, std::move(callback));
}

// --- Download tasks --------------------------------------------------------

// The rows of one export job are one write: they commit together.
void CacheManager::AsyncAppendDownload(const scoped_refptr<Protobuf::TaskList>& tasks) {
  if (!EnsureDB()) return;
  // The task starts without a statement and collects one INSERT per list entry, so a list of three
  // photos gives one DBTask holding three statements. It is allocated after the EnsureDB return,
  // which therefore has nothing to free.
  DBTask* write = new DBTask(nullptr);
  if (tasks) {
    for (int i = 0; i < tasks->tasks_size(); ++i) {
      const Protobuf::Task& task = tasks->tasks(i);
      UniqueID id = UniqueID::FromBytes(task.id());
      UniqueID photo = UniqueID::FromBytes(task.photo());
      UniqueID collection = UniqueID::FromBytes(task.collection_id());
      // The INSERT names no columns, so the eight values rely on the column order of the Task
      // table: 0-5 are the ids, 6 the type, 7 the param. The SELECT * readers below depend on the
      // same order.
      sql::Statement* statement =
          NewWriteStatement("INSERT INTO Task VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
      statement->BindInt64(0, id.low);
      statement->BindInt64(1, id.high);
      statement->BindInt64(2, photo.low);
      statement->BindInt64(3, photo.high);
      statement->BindInt64(4, collection.low);
      statement->BindInt64(5, collection.high);
      statement->BindInt(6, task.type());
      // An absent param is stored as NULL and not as an empty string. AsyncGetDownloadList leaves
      // the field unset for NULL, so has_param() survives the round trip.
      if (task.has_param())
        statement->BindString(7, task.param());
      else
        statement->BindNull(7);
      write->AddStatement(statement);
      write->Touches(CacheTable::kTask, id);
    }
    WriteMeaning meaning;
    meaning.kind = WriteMeaning::kExport;
    meaning.count = tasks->tasks_size();
    write->set_meaning(meaning);
  }
  // With a null or empty list the loop has named no row, so the table as a whole is named instead.
  if (!tasks || tasks->tasks_size() == 0) write->TouchesTable(CacheTable::kTask);
  PushTask(write);
}

void CacheManager::AsyncDeleteDownloadPhoto(const UniqueID& task_id) {
  if (!EnsureDB()) return;
  // Both halves of the id must match. An id without a row deletes nothing, which SQL does not
  // treat as an error.
  sql::Statement* statement = NewWriteStatement("DELETE FROM Task where id1=? and id2=?;");
  statement->BindInt64(0, task_id.low);
  statement->BindInt64(1, task_id.high);
  DBTask* task = new DBTask(statement);
  task->Touches(CacheTable::kTask, task_id);
  PushTask(task);
}

void CacheManager::AsyncGetDownloadList(const CallerLoop& caller, DownloadListCallback callback) {
  CHECK(callback);
  scoped_refptr<Protobuf::TaskList> list(new Protobuf::TaskList);
  if (!EnsureDB()) return;
  // The mark is taken before the first Step and handed to HoldIfReadFailed after the last one, so
  // it spans the whole read.
  const uint64 mark = ReadMark();
  sql::Statement statement(
      m_db->db().GetCachedStatement(SQL_FROM_HERE, "SELECT * FROM Task WHERE type=? OR type=?;"));
  statement.BindInt(0, Protobuf::TASK_DOWNLOAD);
  statement.BindInt(1, Protobuf::TASK_DOWNLOADTOFILE);
  // Step returns false at the end of the rows and also on an error, so leaving this loop does not
  // prove that the list is complete. HoldIfReadFailed settles that afterwards.
  while (statement.Step()) {
    Protobuf::Task* item = list->add_tasks();
    CHECK(item);
    if (!item) continue;
    ReadTaskIds(statement, item);
    int type = statement.ColumnInt(6);
    if (Protobuf::TaskType_IsValid(type)) item->set_type(static_cast<Protobuf::TaskType>(type));
    if (statement.ColumnType(7) != sql::COLUMN_TYPE_NULL)
      item->set_param(statement.ColumnString(7));
  }
  // It is given the method, the caller and the callback, which is all that is needed to ask again.
  // When it returns true this run must not answer, or the caller would take a partial list for the
  // full one.
  if (HoldIfReadFailed(mark, &CacheManager::AsyncGetDownloadList, caller, std::move(callback)))
    return;
  caller.Answer(FROM_HERE, std::move(callback), list);
}

// --- Upload lists ----------------------------------------------------------

void CacheManager::AsyncGetUploadList(const CallerLoop& caller, TaskListCallback callback) {
  CHECK(callback);
  scoped_refptr<Protobuf::TaskList> list(new Protobuf::TaskList);
  if (!EnsureDB()) return;
  const uint64 mark = ReadMark();
  // The ordering puts uploads into the same collection next to each other in the answer.
  sql::Statement statement(m_db->db().GetCachedStatement(
      SQL_FROM_HERE, "SELECT * FROM Task WHERE type=? ORDER BY collectionid1, collectionid2;"));
  statement.BindInt(0, Protobuf::TASK_UPLOAD);
  while (statement.Step()) {
    Protobuf::Task* item = list->add_tasks();
    CHECK(item);
    if (!item) continue;
    ReadTaskIds(statement, item);
    // The WHERE clause already fixes the type, so column 6 is not read. Column 7 is not read
    // either: upload items come back without a param.
    item->set_type(Protobuf::TASK_UPLOAD);
  }
  // A list read in part would forget the rest of the queued uploads.
  if (HoldIfReadFailed(mark, &CacheManager::AsyncGetUploadList, caller, std::move(callback)))
    return;
  // Uploads kept from the last run that are stored from now on are told.
  m_uploadListRead = true;
  // The flag is set past the failed-read return, so a list read in part never sets it, and before
  // the answer is sent.
  caller.Answer(FROM_HERE, std::move(callback), list, true);
}

void CacheManager::AsyncGetUploadCollectionList(const CallerLoop& caller, IdListCallback callback) {
  scoped_refptr<Protobuf::IdList> list(new Protobuf::IdList);
  if (!EnsureDB()) return;
  const uint64 mark = ReadMark();
  // These ids come from the collections table and not from the queued tasks. Rows where NotUpload
  // is 0 or NULL are left out.
  sql::Statement statement(m_db->db().GetCachedStatement(
      SQL_FROM_HERE, "SELECT id1, id2 FROM collections WHERE NotUpload"));
  while (statement.Step())
    list->add_id(
        UniqueID::FromColumns(statement.ColumnInt64(0), statement.ColumnInt64(1)).ToBytes());
  if (HoldIfReadFailed(mark, &CacheManager::AsyncGetUploadCollectionList, caller,
                       std::move(callback)))
    return;
  caller.Answer(FROM_HERE, std::move(callback), list);
}

}  // namespace cache

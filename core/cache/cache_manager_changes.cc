// Cache operations of the user's changes the service has not taken yet:
// kept in the KeptChanges table until answered, read back at the next start.

#include <algorithm>
#include <memory>

#include "base/logging.h"
#include "core/cache/cache_db_task.h"
#include "core/cache/cache_manager.h"
#include "core/cache/photo_db.h"
#include "core/sql/statement.h"

namespace cache {

// --- Public operations ---------------------------------------------------

void CacheManager::KeepChange(const UniqueID& id, int32 kind, const std::string& change,
                              ChangeKeptCallback kept) {
  const CallerLoop caller = CallerLoop::Current();
  KeptAnswer answer = std::make_shared<ChangeKeptCallback>(std::move(kept));
  BrindleThread::PostTask(
      BrindleThread::DB, FROM_HERE,
      base::BindWeak(m_weakFactory.GetWeakPtr(), &CacheManager::OnKeepChange,
                     MakeBody(&CacheManager::AsyncKeepChange, id, kind, change, caller, answer),
                     caller, answer));
}

void CacheManager::ForgetChange(const UniqueID& id) {
  PostBody(&CacheManager::AsyncForgetChange, id);
}

void CacheManager::GetKeptChanges(KeptChangesCallback callback) {
  PostQuery(&CacheManager::AsyncGetKeptChanges, std::move(callback));
}

// --- Bodies (DB thread) ----------------------------------------------------

void CacheManager::OnKeepChange(base::OnceClosure body, const CallerLoop& caller,
                                const KeptAnswer& kept) {
  RunBody(std::move(body), WriteMeaning());
  // Not stored now (the body waits for the database, or could not store
  // it): what waits for the change goes on, and the write waits on.
  if (*kept) caller.Answer(FROM_HERE, std::move(*kept), false);
}

void CacheManager::AsyncKeepChange(const UniqueID& id, int32 kind, const std::string& change,
                                   const CallerLoop& caller, const KeptAnswer& kept) {
  if (!EnsureDB()) return;
  sql::Statement* statement =
      NewWriteStatement("INSERT INTO KeptChanges (id1, id2, kind, change) VALUES(?, ?, ?, ?);");
  BindId(statement, 0, id);
  statement->BindInt(2, kind);
  statement->BindBlob(3, change);
  DBTask* task = new DBTask(statement);
  task->Touches(CacheTable::kChanges, id);
  if (!PushTask(task)) return;
  // Stored now, not with the next batch: the change goes to the service
  // once its row is on the disk, so that a kill loses nothing the service
  // was not told of.
  RunTasks();
  const bool stored = std::find(m_tasks.begin(), m_tasks.end(), task) == m_tasks.end();
  if (*kept) caller.Answer(FROM_HERE, std::move(*kept), stored);
}

void CacheManager::AsyncForgetChange(const UniqueID& id) {
  // A closed cache stores nothing more; the change stays kept and goes
  // again at the next start, which sets what it set once more.
  if (m_closed || !EnsureDB()) return;
  sql::Statement* statement = NewWriteStatement("DELETE FROM KeptChanges WHERE id1=? AND id2=?;");
  BindId(statement, 0, id);
  DBTask* task = new DBTask(statement);
  task->Touches(CacheTable::kChanges, id);
  if (!PushTask(task)) return;
  // Stored now too: a change answered is not sent again after a kill.
  if (!m_immediateRunPosted) ScheduleRun(0);
}

void CacheManager::AsyncGetKeptChanges(const CallerLoop& caller, KeptChangesCallback callback) {
  CHECK(callback);
  scoped_refptr<KeptChangeList> list(new KeptChangeList);
  if (!EnsureDB()) return;
  // Kept and forgotten changes still queued count as stored: the queue is
  // stored first. Writes that cannot be stored now (a full disk) wait; only
  // a failure of the read itself has the read asked again.
  RunTasks();
  const uint64 mark = ReadMark();
  sql::Statement statement(m_db->db().GetCachedStatement(
      SQL_FROM_HERE, "SELECT id1, id2, kind, change FROM KeptChanges ORDER BY seq;"));
  while (statement.Step()) {
    KeptChange change;
    change.id = UniqueID::FromColumns(statement.ColumnInt64(0), statement.ColumnInt64(1));
    change.kind = statement.ColumnInt(2);
    statement.ColumnBlobAsString(3, &change.change);
    list->data.push_back(std::move(change));
  }
  if (HoldIfReadFailed(mark, &CacheManager::AsyncGetKeptChanges, caller, std::move(callback)))
    return;
  caller.Answer(FROM_HERE, std::move(callback), list);
}

}  // namespace cache

#include "core/CacheManager.h"

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/weak_ptr.h"
#include "core/DataManagerContext.h"
#include "core/FileRepository.h"
#include "core/ManagerRegistry.h"
#include "core/PhotoDB.h"
#include "core/brindle_thread.h"
#include "core/cache_db_task.h"
#include "core/proto/Protobuf.pb.h"
#include "core/sql/connection.h"
#include "core/sql/statement.h"
#include "core/sql/transaction.h"

namespace cache {

// --- DBTask ------------------------------------------------------------

DBTask::DBTask(sql::Statement* first) { AddStatement(first); }

DBTask::~DBTask() = default;

void DBTask::AddStatement(sql::Statement* statement) {
  if (statement) statements_.emplace_back(statement);
}

bool DBTask::Run() {
  failed_for_storage_ = false;
  for (auto& statement : statements_) {
    statement->Run();
    if (!statement->Succeeded()) {
      failed_for_storage_ = sql::IsStorageFault(statement->last_result());
      return false;
    }
  }
  return true;
}

void BindId(sql::Statement* statement, int first, const UniqueID& id) {
  statement->BindInt64(first, id.low);
  statement->BindInt64(first + 1, id.high);
}

// --- CacheManager ------------------------------------------------------

namespace {

template <class Map, class Value>
void EraseIfSame(Map* map, const UniqueID& id, const Value& value) {
  auto it = map->find(id);
  if (it != map->end() && it->second.get() == value.get()) map->erase(it);
}

// A new copy of the latest value of a row kept in |pending| and in the
// table |select| reads: the queued one, else the stored row; null when it is
// neither queued nor stored. |statement_id| names |select| in the statement
// cache, so each caller passes its own (one id here would hand one table's
// statement to the other).
template <class Message, class Map>
scoped_refptr<Message> LatestValue(const Map& pending, PhotoDB* db,
                                   const sql::StatementID& statement_id, const char* select,
                                   const UniqueID& id, void (*read)(sql::Statement*, Message*)) {
  auto it = pending.find(id);
  if (it != pending.end()) return new Message(*it->second);
  sql::Statement statement(db->db().GetCachedStatement(statement_id, select));
  BindId(&statement, 0, id);
  if (!statement.Step()) return nullptr;
  scoped_refptr<Message> value(new Message);
  read(&statement, value.get());
  return value;
}

}  // namespace

CacheManager::CacheManager()
    : CacheManager(DataManagerContext::GetCurUserFolder(), DataManagerContext::GetCacheFolder()) {}

CacheManager::CacheManager(const FilePath& user_folder, const FilePath& cache_folder)
    : m_dbInitialized(false),
      m_metaTable(nullptr),
      m_userFolder(user_folder),
      m_repository(new FileRepository(cache_folder)),
      m_closed(false),
      m_runScheduled(false),
      m_immediateRunPosted(false),
      m_weakFactory(this) {}

CacheManager::~CacheManager() {
  for (DBTask* task : m_tasks) delete task;
  m_tasks.clear();
  m_metaTable = nullptr;
  m_db.reset();
}

// static
CacheManager* CacheManager::GetInstance() {
  return Brindle::ManagerRegistry::GetInstance()->GetCacheManager();
}

void CacheManager::Final() {
  BrindleThread::PostTask(BrindleThread::DB, FROM_HERE,
                          base::BindWeak(m_weakFactory.GetWeakPtr(), &CacheManager::OnFinal));
}

void CacheManager::OnFinal() {
  m_closed = true;
  RunTasks();
}

scoped_refptr<Protobuf::Collection> CacheManager::LatestCollection(const UniqueID& id) {
  return LatestValue(m_pendingCollections, m_db.get(), SQL_FROM_HERE,
                     "SELECT * FROM collections WHERE id1=? AND id2=?", id, &ReadCollection);
}

scoped_refptr<Protobuf::Photo> CacheManager::LatestPhoto(const UniqueID& id) {
  return LatestValue(m_pendingPhotos, m_db.get(), SQL_FROM_HERE,
                     "SELECT * FROM photos WHERE id1=? AND id2=?", id, &ReadPhoto);
}

bool CacheManager::EnsureDB() {
  if (m_closed) return false;
  if (m_db) return m_dbInitialized;
  m_db.reset(new PhotoDB);
  m_dbInitialized = m_db->InitAt(m_userFolder.Append("photo.db"));
  if (m_dbInitialized) m_metaTable = &m_db->meta_table();
  return m_dbInitialized;
}

void CacheManager::PushTask(DBTask* task) {
  if (!task) return;
  m_tasks.push_back(task);
  for (const DBTask::PendingValue& v : task->pending())
    std::visit([this, &v](const auto& value) { PendingMapOf(value)[v.id] = value; }, v.value);
  if (m_tasks.size() > kMaxQueuedTasks) {
    // One immediate run takes every write queued until it starts.
    if (!m_immediateRunPosted) ScheduleRun(0);
  } else if (!m_runScheduled) {
    ScheduleRun(kBatchDelayMs);
  }
}

void CacheManager::ScheduleRun(int64 delay_ms) {
  bool timed = delay_ms > 0;
  if (timed)
    m_runScheduled = true;
  else
    m_immediateRunPosted = true;
  // The DB loop is the current loop: the bodies that queue writes run there.
  MessageLoop* loop = MessageLoop::current();
  if (!loop) return;
  loop->PostDelayedTask(
      FROM_HERE,
      base::BindWeak(m_weakFactory.GetWeakPtr(),
                     timed ? &CacheManager::OnScheduledRun : &CacheManager::OnImmediateRun),
      delay_ms);
}

void CacheManager::OnScheduledRun() {
  m_runScheduled = false;
  RunTasks();
}

void CacheManager::OnImmediateRun() {
  m_immediateRunPosted = false;
  RunTasks();
}

void CacheManager::RetireTask(DBTask* task) {
  for (const DBTask::PendingValue& v : task->pending()) {
    std::visit([this, &v](const auto& value) { EraseIfSame(&PendingMapOf(value), v.id, value); },
               v.value);
  }
  delete task;
}

bool CacheManager::RunTasksInTransaction(int n) {
  if (!m_db || !m_dbInitialized) return false;
  if (n > static_cast<int>(m_tasks.size())) n = static_cast<int>(m_tasks.size());
  sql::Transaction transaction(&m_db->db());
  if (!transaction.Begin()) return false;
  for (int i = 0; i < n; ++i) {
    if (!m_tasks[i]->Run()) return false;  // Rolled back with |transaction|.
  }
  if (!transaction.Commit()) return false;
  for (int i = 0; i < n; ++i) {
    RetireTask(m_tasks.front());
    m_tasks.pop_front();
  }
  return true;
}

void CacheManager::RunTasks() {
  if (!m_db || !m_dbInitialized) return;

  size_t succeeded = 0;
  bool all_ok = true;
  // A write that fails for the storage (a full disk, a read-only or busy
  // file) is no bad write: it and every write behind it wait, in their
  // order, for the next run.
  bool storage_fault = false;
  {
    sql::Transaction transaction(&m_db->db());
    if (!transaction.Begin()) {
      all_ok = false;
    } else {
      for (DBTask* task : m_tasks) {
        if (!task->Run()) {
          all_ok = false;
          storage_fault = task->failed_for_storage();
          if (storage_fault) {
            LOG(WARNING) << "The cache cannot store its writes now; they wait for the next run";
          } else {
            CHECK(false);
          }
          break;
        }
        ++succeeded;
      }
      if (all_ok && !transaction.Commit()) all_ok = false;
    }
    if (all_ok) {
      for (DBTask* task : m_tasks) RetireTask(task);
      m_tasks.clear();
    }
    // A transaction still open here (a failure) is rolled back.
  }

  if (!all_ok && !storage_fault && succeeded < m_tasks.size()) {
    // Recovery: commit the writes ahead of the failing one, set it aside,
    // commit the rest, then give the failing one a single lone try.
    if (RunTasksInTransaction(static_cast<int>(succeeded))) {
      DBTask* failed = m_tasks.front();
      m_tasks.pop_front();
      if (RunTasksInTransaction(static_cast<int>(m_tasks.size()))) {
        // The lone try runs in a transaction of its own, so a write of
        // several statements is applied whole or not at all.
        sql::Transaction lone(&m_db->db());
        if (lone.Begin() && failed->Run() && lone.Commit()) {
          CHECK(false);
          LOG(ERROR) << "错误的task";
        } else if (failed->failed_for_storage()) {
          // Bad in the batch, but alone the storage failed it: it waits.
          m_tasks.push_front(failed);
          failed = nullptr;
        }
      } else {
        CHECK(false);
        LOG(ERROR) << "严重错误，无法恢复";
      }
      // The lone try was the last: a dropped write leaves no pending value
      // behind that a query could answer although it is never stored.
      if (failed) RetireTask(failed);
    }
  }

  // Writes that stay queued keep their pending values and get another run.
  if (!m_tasks.empty() && !m_runScheduled) ScheduleRun(kBatchDelayMs);
}

sql::Statement* CacheManager::NewWriteStatement(const char* sql) {
  if (!m_db || !m_dbInitialized) return new sql::Statement();
  return sql::Statement::NewDeferred(&m_db->db(), sql);
}

bool CacheManager::GetPhotoSharedPath(const UniqueID& photo_id, std::string* shared_path) {
  auto it = m_pendingPhotos.find(photo_id);
  if (it != m_pendingPhotos.end()) {
    *shared_path = it->second->has_shared_path() ? it->second->shared_path() : std::string();
    return true;
  }
  if (!m_db || !m_dbInitialized) return false;
  sql::Statement statement(m_db->db().GetCachedStatement(
      SQL_FROM_HERE, "SELECT SharedPath FROM photos WHERE id1=? AND id2=?"));
  statement.BindInt64(0, photo_id.low);
  statement.BindInt64(1, photo_id.high);
  if (!statement.Step()) return false;
  *shared_path = statement.ColumnString(0);
  return true;
}

}  // namespace cache

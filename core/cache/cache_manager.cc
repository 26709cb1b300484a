#include "core/cache/cache_manager.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "base/file_util.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/waitable_event.h"
#include "base/weak_ptr.h"
#include "core/cache/cache_db_task.h"
#include "core/cache/file_repository.h"
#include "core/cache/photo_db.h"
#include "core/cache/photo_db_rescue.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/runtime/instance_slot.h"
#include "core/sql/connection.h"
#include "core/sql/statement.h"
#include "core/sql/transaction.h"

namespace cache {

// --- DBTask ------------------------------------------------------------

DBTask::DBTask(sql::Statement* first) { AddStatement(first); }

DBTask::~DBTask() = default;

void DBTask::AddStatement(sql::Statement* statement) {
  if (!statement) return;
  size_ += statement->deferred_size();
  statements_.emplace_back(statement);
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

void DBTask::Touches(CacheTable table, const UniqueID& id) {
  keys_.push_back(Key{table, false, id});
}

void DBTask::TouchesTable(CacheTable table) { keys_.push_back(Key{table, true, UniqueID()}); }

bool DBTask::TouchesRow(CacheTable table, const UniqueID& id) const {
  return std::any_of(keys_.begin(), keys_.end(), [&](const Key& key) {
    return !key.whole && key.table == table && key.id == id;
  });
}

UniqueID DBTask::FirstRowOf(CacheTable table) const {
  for (const Key& key : keys_) {
    if (!key.whole && key.table == table) return key.id;
  }
  return UniqueID::Unset();
}

void HeldRows::Add(const DBTask& task) {
  any_ = true;
  if (task.keys_.empty()) all_ = true;
  for (const DBTask::Key& key : task.keys_) {
    if (key.whole)
      tables_.insert(key.table);
    else
      rows_.insert(std::make_pair(key.table, key.id));
  }
}

bool HeldRows::Blocks(const DBTask& task) const {
  if (!any_) return false;
  if (all_ || task.after_all_ahead() || task.keys_.empty()) return true;
  for (const DBTask::Key& key : task.keys_) {
    if (tables_.count(key.table)) return true;
    if (key.whole) {
      auto it = rows_.lower_bound(std::make_pair(key.table, UniqueID(INT64_MIN, INT64_MIN)));
      if (it != rows_.end() && it->first == key.table) return true;
    } else if (rows_.count(std::make_pair(key.table, key.id))) {
      return true;
    }
  }
  return false;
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

// How long a statement waits, all in all, while another process holds the
// database; then it fails as busy (and the cache tries again later).
const int kBusyWaitMs = 5000;

// The default wait for a locked database: growing sleeps up to kBusyWaitMs.
bool WaitWhileLocked(int attempt) {
  static const int kSleepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  const int count = static_cast<int>(sizeof(kSleepsMs) / sizeof(kSleepsMs[0]));
  int waited = 0;
  for (int i = 0; i < attempt; ++i) waited += kSleepsMs[std::min(i, count - 1)];
  if (waited >= kBusyWaitMs) return false;
  usleep(static_cast<useconds_t>(kSleepsMs[std::min(attempt, count - 1)]) * 1000);
  return true;
}

// Counts a message that may come again and again (every run while the disk
// is full): it is logged the 1st, 2nd, 4th, 8th... time.
bool ShouldLog(uint64* count) {
  ++*count;
  return (*count & (*count - 1)) == 0;
}

}  // namespace

// Signals the thread that waits in Flush when it is destroyed: run or not.
struct CacheManager::FlushSignal {
  FlushSignal(base::WaitableEvent* done, bool* stored) : done(done), stored(stored) {}
  ~FlushSignal() { done->Signal(); }
  base::WaitableEvent* done;
  bool* stored;
};

const char CacheManager::kKeptWritesName[] = "photo.db-unsaved";

CacheManager::CacheManager(const FilePath& user_folder, const FilePath& cache_folder,
                           const FilePath& spare_folder, int64 user_id)
    : m_dbInitialized(false),
      m_metaTable(nullptr),
      m_userId(user_id),
      m_userFolder(user_folder),
      m_spareFolder(spare_folder),
      m_repository(new FileRepository(cache_folder)),
      m_busyHandler(&WaitWhileLocked),
      m_fileWriter(&CacheManager::ReplaceKeptFile),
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

void CacheManager::SetBusyHandler(BusyHandler handler) {
  m_busyHandler = std::move(handler);
  if (m_db) m_db->db().set_busy_handler(m_busyHandler);
}

void CacheManager::SetNoticeSink(NoticeSink sink) { m_noticeSink = std::move(sink); }

// static
CacheManager::NoticeSink CacheManager::NoticesTo(Brindle::EventNotification* hub) {
  return [hub](const scoped_refptr<CacheNotice>& notice) {
    Brindle::PostToHub(hub, FROM_HERE, &Brindle::EventNotification::NotifyCacheNotice, notice);
  };
}

void CacheManager::SetRestoredUploadsSink(RestoredUploadsSink sink) {
  m_restoredUploadsSink = std::move(sink);
}

void CacheManager::SetFileWriter(FileWriter writer) { m_fileWriter = std::move(writer); }

void CacheManager::SetSetAsideObserver(SetAsideObserver observer) {
  m_setAsideObserver = std::move(observer);
}

void CacheManager::Final() {
  BrindleThread::PostTask(BrindleThread::DB, FROM_HERE,
                          base::BindWeak(m_weakFactory.GetWeakPtr(), &CacheManager::OnFinal));
}

void CacheManager::OnFinal() {
  // Closing ends within one wait for the file, whatever holds it: from here
  // on the waits of every statement share the wait of one (a file held by
  // another process fails each of them as busy at once after that), and
  // what cannot be stored is kept in the file of kept writes, or told.
  struct Budget {
    BusyHandler wait;
    int attempts = 0;
    bool spent = false;
  };
  auto budget = std::make_shared<Budget>();
  budget->wait = m_busyHandler;
  SetBusyHandler([budget](int) {
    if (budget->spent) return false;
    if (budget->wait && budget->wait(budget->attempts++)) return true;
    budget->spent = true;
    return false;
  });
  // A last try at the operations that wait for the database.
  if (!m_held.empty() && EnsureDB()) OnReopen();
  m_closed = true;
  RunTasks();
  DropRetired();
  SaveKeptWrites();
}

bool CacheManager::Flush() {
  base::WaitableEvent done(true, false);
  bool stored = false;
  if (!BrindleThread::PostTask(BrindleThread::DB, FROM_HERE,
                               base::BindWeak(m_weakFactory.GetWeakPtr(), &CacheManager::FlushOnDB,
                                              std::make_unique<FlushSignal>(&done, &stored)))) {
    return false;  // The closure (and its signal) went with the refusal.
  }
  done.Wait();
  return stored;
}

void CacheManager::FlushOnDB(std::unique_ptr<FlushSignal> signal) {
  if (!m_held.empty() || !EnsureDB()) return;
  RunTasks();
  *signal->stored = m_tasks.empty();
}

FilePath CacheManager::KeptWritesPath() const { return m_userFolder.Append(kKeptWritesName); }

FilePath CacheManager::SpareKeptWritesPath() const {
  if (m_spareFolder.empty()) return FilePath();
  // One file per cache: named after the folder it belongs to.
  uint64 hash = 1469598103934665603ULL;
  for (unsigned char c : m_userFolder.value()) hash = (hash ^ c) * 1099511628211ULL;
  char name[40];
  snprintf(name, sizeof(name), "unsaved-%016llx", static_cast<unsigned long long>(hash));
  return m_spareFolder.Append(name);
}

scoped_refptr<Protobuf::Collection> CacheManager::LatestCollection(const UniqueID& id) {
  return LatestValue(m_pendingCollections, m_db.get(), SQL_FROM_HERE,
                     "SELECT * FROM collections WHERE id1=? AND id2=?", id, &ReadCollection);
}

scoped_refptr<Protobuf::Photo> CacheManager::LatestPhoto(const UniqueID& id) {
  return LatestValue(m_pendingPhotos, m_db.get(), SQL_FROM_HERE,
                     "SELECT * FROM photos WHERE id1=? AND id2=?", id, &ReadPhoto);
}

// --- Opening the database ------------------------------------------------

void CacheManager::RunBody(base::OnceClosure body, const WriteMeaning& meaning) {
  const bool hold = !m_closed && (!m_held.empty() || (!EnsureDB() && !m_dbUnusable));
  if (!hold) {
    std::move(body).Run();
    return;
  }
  if (m_held.size() >= kMaxHeldBodies) {
    // Held too long: it runs now and finds no database (a query answers
    // nothing, a write is not stored).
    if (meaning.kind != WriteMeaning::kOther) m_notKept.Add(meaning);
    std::move(body).Run();
    return;
  }
  m_held.emplace_back(std::move(body), meaning);
  ArmReopen();
}

uint64 CacheManager::ReadMark() const { return m_db ? m_db->db().storage_faults() : 0; }

void CacheManager::ArmReopen() {
  if (m_reopenArmed || m_closed) return;
  m_reopenArmed = true;
  base::RetryClock::PostAfter(FROM_HERE,
                              base::BindWeak(m_weakFactory.GetWeakPtr(), &CacheManager::OnReopen),
                              m_reopenBackoff.NextDelayMs());
}

void CacheManager::OnReopen() {
  m_reopenArmed = false;
  if (m_closed) return;
  if (!EnsureDB() && !m_dbUnusable) {
    ArmReopen();
    return;
  }
  // The waiting operations run in order; one whose read fails again holds
  // itself at the front, and the rest wait with it.
  while (!m_held.empty()) {
    base::OnceClosure body = std::move(m_held.front().first);
    m_held.pop_front();
    const size_t before = m_held.size();
    std::move(body).Run();
    if (m_held.size() > before) {
      ArmReopen();
      return;
    }
  }
  m_reopenBackoff.Reset();
}

bool CacheManager::EnsureDB() {
  if (m_closed) return false;
  if (m_db && m_dbInitialized) {
    // A statement found the file damaged since it was opened.
    if (m_db->db().damage_faults() == m_damageMark) return true;
    return RebuildDamaged("a statement found the file damaged");
  }
  if (m_dbUnusable) return false;
  return OpenDatabase();
}

bool CacheManager::OpenDatabase() {
  static uint64 passing_faults = 0;
  if (!m_db) {
    m_db.reset(new PhotoDB);
    // Every use of the cache's connection is on the DB thread.
    m_db->db().set_one_thread_only();
    m_db->db().set_busy_handler(m_busyHandler);
  } else {
    m_db->Close();
  }
  m_metaTable = nullptr;
  const uint64 busy_faults = m_db->db().busy_faults();
  FilePath unfinished;
  if (PhotoDB::FindUnfinishedSetAside(m_userFolder.Append("photo.db"), &unfinished))
    return CarryOver(unfinished);
  m_dbInitialized = m_db->InitAt(m_userFolder.Append("photo.db"));
  PhotoDBFault fault = m_db->fault();
  std::string problem;
  const uint64 storage_faults = m_db->db().storage_faults();
  if (m_dbInitialized && !m_db->HasCurrentSchema(&problem)) {
    m_dbInitialized = false;
    // A schema that could not be read for the storage (held by another
    // process meanwhile) is no other program's.
    fault = m_db->db().storage_faults() != storage_faults ? PhotoDBFault::kPassing
                                                          : PhotoDBFault::kDamaged;
  }
  if (m_dbInitialized) return OnOpened();
  switch (fault) {
    case PhotoDBFault::kTooNew: m_dbUnusable = true; return false;
    case PhotoDBFault::kDamaged:
      return RebuildDamaged(problem.empty() ? "no database, or a damaged one" : problem);
    default:
      if (ShouldLog(&passing_faults))
        LOG(WARNING) << "The photo database cannot be opened now (" << passing_faults
                     << " times so far); the cache waits for it";
      // Held by another process, it is waited for quietly; a storage that
      // cannot be written is told at once.
      if (m_db->db().busy_faults() == busy_faults) TellCannotStore();
      return false;
  }
}

bool CacheManager::RebuildDamaged(const std::string& why) {
  const FilePath path = m_userFolder.Append("photo.db");
  m_metaTable = nullptr;
  m_dbInitialized = false;
  m_db->Close();
  FilePath aside;
  if (!PhotoDB::SetAside(path, &aside)) {
    // Not even renamed: the folder cannot be written now. Tried again later.
    static uint64 failures = 0;
    if (ShouldLog(&failures))
      LOG(ERROR) << "The photo database " << path.value() << " cannot serve as the cache (" << why
                 << ") and cannot be set aside (" << failures << " times so far)";
    TellCannotStore();
    return false;
  }
  LOG(WARNING) << "The photo database " << path.value() << " cannot serve as the cache (" << why
               << "): it is kept as " << aside.value() << " and a new one is made";
  Reached(SetAsideStep::kMovedAside);
  return CarryOver(aside);
}

bool CacheManager::CarryOver(const FilePath& aside) {
  const FilePath path = m_userFolder.Append("photo.db");
  m_metaTable = nullptr;
  m_dbInitialized = false;
  m_db->Close();
  RescuedWork work = RescueQueuedWork(aside);
  Reached(SetAsideStep::kRead);
  // A new database that an earlier try left behind holds nothing of the
  // user's yet (the mark is still there): it is made afresh.
  bool waits_for_storage = true;
  if (PhotoDB::Remove(path)) {
    m_dbInitialized = m_db->InitAt(path) && m_db->HasCurrentSchema(nullptr);
    if (m_dbInitialized) {
      Reached(SetAsideStep::kNewMade);
      waits_for_storage = false;
      RestoreQueuedWork(m_db.get(), &work, &waits_for_storage);
    }
  }
  if (waits_for_storage) {
    m_dbInitialized = false;
    m_db->Close();
    static uint64 failures = 0;
    if (ShouldLog(&failures))
      LOG(ERROR) << "No new photo database can be made in " << m_userFolder.value() << " ("
                 << failures << " times so far); the queued work of " << aside.value()
                 << " waits for it";
    if (!m_carryOverWaitTold) {
      m_carryOverWaitTold = true;
      scoped_refptr<CacheNotice> notice(new CacheNotice(CacheNotice::kDatabaseSetAside));
      notice->set_aside = aside;
      notice->readable = work.readable;
      notice->new_cache_made = false;
      // Each upload read names its file (PhotoDisplayName).
      for (const RescuedWork::Upload& upload : work.uploads)
        notice->uploads_waiting.push_back(PhotoDisplayName(*upload.photo));
      notice->unnamed_uploads = work.lost_unnamed;
      notice->not_kept.photos = work.lost_names;
      notice->changes_lost = work.changes_lost;
      notice->changes_unknown = work.changes_unknown;
      Tell(notice);
    }
    return false;
  }
  Reached(SetAsideStep::kCarriedOver);
  scoped_refptr<CacheNotice> notice(new CacheNotice(CacheNotice::kDatabaseSetAside));
  notice->set_aside = aside;
  notice->readable = work.readable;
  notice->uploads_kept = static_cast<int>(work.uploads.size());
  notice->unnamed_uploads = work.lost_unnamed;
  notice->not_kept.photos = work.lost_names;
  notice->changes_lost = work.changes_lost;
  notice->changes_unknown = work.changes_unknown;
  // Told before the mark goes: a kill in between tells it once more at the
  // next start rather than never.
  Tell(notice);
  Reached(SetAsideStep::kTold);
  if (!PhotoDB::EndSetAside(aside)) {
    // Kept, the mark would have the next opening make this database again.
    LOG(ERROR) << "The mark of " << aside.value() << " cannot be removed; the cache waits";
    m_dbInitialized = false;
    m_db->Close();
    return false;
  }
  Reached(SetAsideStep::kDone);
  return OnOpened();
}

void CacheManager::TellCannotStore() {
  if (m_cannotStoreTold) return;
  m_cannotStoreTold = true;
  scoped_refptr<CacheNotice> notice(new CacheNotice(CacheNotice::kCannotStore));
  notice->folder = m_userFolder;
  Tell(notice);
}

void CacheManager::Reached(SetAsideStep step) {
  if (m_setAsideObserver) m_setAsideObserver(step);
}

bool CacheManager::OnOpened() {
  m_metaTable = &m_db->meta_table();
  m_damageMark = m_db->db().damage_faults();
  m_reopenBackoff.Reset();
  LoadKeptWrites();
  return true;
}

void CacheManager::Tell(const scoped_refptr<CacheNotice>& notice) {
  if (m_noticeSink) m_noticeSink(notice);
}

// --- The write queue -------------------------------------------------------

bool CacheManager::PushTask(DBTask* task) {
  if (!task) return false;
  if (m_closed) {
    Refuse(task);
    return false;
  }
  if (m_tasks.size() >= kMaxHeldTasks || m_queuedBytes + task->size() > kMaxHeldBytes) {
    // Store what can be stored to make room; what still cannot be stored
    // keeps the room, and this write is refused.
    RunTasks();
    DropRetired();
    if (m_tasks.size() >= kMaxHeldTasks || m_queuedBytes + task->size() > kMaxHeldBytes) {
      Refuse(task);
      return false;
    }
  }
  m_tasks.push_back(task);
  m_queuedBytes += task->size();
  for (const DBTask::PendingValue& v : task->pending())
    std::visit([this, &v](const auto& value) { PendingMapOf(value)[v.id] = value; }, v.value);
  if (m_tasks.size() > kMaxQueuedTasks) {
    // One immediate run takes every write queued until it starts.
    if (!m_immediateRunPosted) ScheduleRun(0);
  } else if (!m_runScheduled) {
    ScheduleRun(kBatchDelayMs);
  }
  return true;
}

void CacheManager::SettleMeaning(WriteMeaning::Kind kind, CacheTable table, const UniqueID& id) {
  for (DBTask* task : m_tasks) {
    if (!task->retired() && task->meaning().kind == kind && task->TouchesRow(table, id))
      task->set_meaning(WriteMeaning());
  }
}

void CacheManager::Refuse(DBTask* task) {
  static uint64 refused = 0;
  if (ShouldLog(&refused))
    LOG(ERROR) << "A cache write is not kept: " << m_tasks.size() << " writes that cannot be "
               << "stored are held already (" << refused << " refused so far)";
  m_refusedWrites = true;
  m_notKept.Add(task->meaning());
  delete task;
}

size_t CacheManager::waiting_task_count() const {
  return std::count_if(m_tasks.begin(), m_tasks.end(),
                       [](const DBTask* task) { return task->waiting() && !task->retired(); });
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
  if (task->retired()) return;
  for (const DBTask::PendingValue& v : task->pending()) {
    std::visit([this, &v](const auto& value) { EraseIfSame(&PendingMapOf(value), v.id, value); },
               v.value);
  }
  task->set_retired();
}

void CacheManager::DropRetired() {
  std::vector<UniqueID> restored;
  auto end = std::remove_if(m_tasks.begin(), m_tasks.end(), [this, &restored](DBTask* task) {
    if (!task->retired()) return false;
    auto upload = m_restoredUploads.find(task);
    if (upload != m_restoredUploads.end()) {
      restored.push_back(upload->second);
      m_restoredUploads.erase(upload);
    }
    m_queuedBytes -= std::min(m_queuedBytes, task->size());
    delete task;
    return true;
  });
  m_tasks.erase(end, m_tasks.end());
  TellRestoredUploads(restored);
}

bool CacheManager::RunInTransaction(const std::vector<DBTask*>& tasks) {
  if (!m_db || !m_dbInitialized) return false;
  sql::Transaction transaction(&m_db->db());
  if (!transaction.Begin()) return false;
  for (DBTask* task : tasks) {
    if (!task->Run()) return false;  // Rolled back with |transaction|.
  }
  if (!transaction.Commit()) return false;
  for (DBTask* task : tasks) RetireTask(task);
  return true;
}

bool CacheManager::RunTasksInTransaction(int n) {
  std::vector<DBTask*> first;
  for (DBTask* task : m_tasks) {
    if (static_cast<int>(first.size()) >= n) break;
    if (!task->retired()) first.push_back(task);
  }
  bool stored = RunInTransaction(first);
  DropRetired();
  return stored;
}

bool CacheManager::RunAlone(DBTask* task) {
  const uint64 storage = m_db->db().storage_faults();
  const uint64 damage = m_db->db().damage_faults();
  {
    sql::Transaction transaction(&m_db->db());
    if (transaction.Begin() && task->Run() && transaction.Commit()) {
      task->set_waiting(false);
      RetireTask(task);
      return true;
    }
  }
  if (m_db->db().storage_faults() != storage || m_db->db().damage_faults() != damage) {
    task->set_waiting(true);
    return false;
  }
  // A bad write even alone: dropped, as a bad write of a batch is.
  RetireTask(task);
  return true;
}

void CacheManager::RunEachAlone(const std::vector<DBTask*>& tasks, HeldRows* held) {
  for (DBTask* task : tasks) {
    if (held->Blocks(*task) || !RunAlone(task)) held->Add(*task);
  }
}

void CacheManager::CommitBatch(std::vector<DBTask*>* batch, HeldRows* held) {
  if (batch->empty()) return;
  std::vector<DBTask*> tasks;
  tasks.swap(*batch);
  const uint64 storage = m_db->db().storage_faults();
  const uint64 damage = m_db->db().damage_faults();
  const uint64 busy = m_db->db().busy_faults();
  size_t succeeded = 0;
  bool begun = false;
  bool all_ok = false;
  {
    sql::Transaction transaction(&m_db->db());
    begun = transaction.Begin();
    while (begun && succeeded < tasks.size() && tasks[succeeded]->Run()) ++succeeded;
    all_ok = begun && succeeded == tasks.size() && transaction.Commit();
    // A transaction still open here (a failure) is rolled back.
  }
  if (all_ok) {
    for (DBTask* task : tasks) RetireTask(task);
    return;
  }
  const bool storage_failed = m_db->db().storage_faults() != storage;
  if (m_db->db().damage_faults() != damage) {
    // The file is damaged, not a write: they all stay queued, for the new
    // file the next operation makes (EnsureDB).
    for (DBTask* task : tasks) held->Add(*task);
    return;
  }
  if (m_db->db().busy_faults() != busy) {
    // Another process holds the file: each write alone would wait as long
    // again. They all stay queued for the next run.
    for (DBTask* task : tasks) held->Add(*task);
    return;
  }
  if (!storage_failed && (!begun || succeeded == tasks.size())) {
    // The transaction itself failed, not a write: they all stay queued.
    for (DBTask* task : tasks) held->Add(*task);
    return;
  }
  if (storage_failed) {
    // The storage failed (a full disk, a read-only or busy file): each write
    // tries alone; those that fit are stored, the others wait.
    static uint64 logged = 0;
    if (ShouldLog(&logged))
      LOG(WARNING) << "The cache cannot store every write now; each tries alone and those that "
                   << "cannot be stored wait (" << logged << " times so far)";
    RunEachAlone(tasks, held);
    return;
  }

  // Recovery of a bad write at |succeeded|: commit the writes ahead of it,
  // set it aside, commit the rest, then give it a single lone try.
  CHECK(false);
  std::vector<DBTask*> ahead(tasks.begin(), tasks.begin() + succeeded);
  DBTask* failed = tasks[succeeded];
  std::vector<DBTask*> rest(tasks.begin() + succeeded + 1, tasks.end());
  const uint64 before_ahead = m_db->db().storage_faults();
  if (!RunInTransaction(ahead)) {
    if (m_db->db().storage_faults() != before_ahead) {
      RunEachAlone(tasks, held);
    } else {
      // Every write stays queued, for a later run.
      for (DBTask* task : tasks) held->Add(*task);
    }
    return;
  }
  const uint64 before_rest = m_db->db().storage_faults();
  if (RunInTransaction(rest)) {
    // The lone try runs in a transaction of its own, so a write of several
    // statements is applied whole or not at all.
    sql::Transaction lone(&m_db->db());
    if (lone.Begin() && failed->Run() && lone.Commit()) {
      CHECK(false);
      LOG(ERROR) << "错误的task";
    } else if (failed->failed_for_storage()) {
      // Bad in the batch, but alone the storage failed it: it waits.
      failed->set_waiting(true);
      held->Add(*failed);
      return;
    }
  } else if (m_db->db().storage_faults() != before_rest) {
    RunEachAlone(rest, held);
  } else {
    CHECK(false);
    LOG(ERROR) << "严重错误，无法恢复";
    for (DBTask* task : rest) held->Add(*task);
  }
  // The lone try was the last: a dropped write leaves no pending value
  // behind that a query could answer although it is never stored.
  RetireTask(failed);
}

void CacheManager::RunTasks() {
  if (!m_db || !m_dbInitialized) return;
  // Writes skipped in this run (waiting still, or behind one that waits)
  // and the free writes gathered for the next batch, in queue order.
  HeldRows held;
  std::vector<DBTask*> batch;
  // A write that waited and still does not fit: no larger one is tried.
  size_t smallest_unfit = static_cast<size_t>(-1);
  // A write that waited was stored alone: the storage takes writes again,
  // and the others that waited go in the batches.
  bool storage_works = false;
  for (size_t i = 0; i < m_tasks.size(); ++i) {
    DBTask* task = m_tasks[i];
    if (task->retired()) continue;
    if (held.Blocks(*task)) {
      held.Add(*task);
      continue;
    }
    if (storage_works) task->set_waiting(false);
    if (!task->waiting()) {
      batch.push_back(task);
      continue;
    }
    // A write that waited tries alone, after the writes queued ahead of it.
    CommitBatch(&batch, &held);
    if (held.Blocks(*task) || task->size() >= smallest_unfit) {
      held.Add(*task);
      continue;
    }
    const uint64 busy = m_db->db().busy_faults();
    if (RunAlone(task)) {
      storage_works = true;
    } else {
      held.Add(*task);
      // Held by another process, the file takes none now: no other write
      // waits for it in this run.
      smallest_unfit = m_db->db().busy_faults() != busy ? 0 : task->size();
    }
  }
  CommitBatch(&batch, &held);
  DropRetired();

  // Writes that stay queued keep their pending values and get another run.
  if (!m_tasks.empty() && !m_runScheduled) ScheduleRun(kBatchDelayMs);
  if (m_tasks.empty()) m_importsWaitTold = false;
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

// static
CacheManager* CacheManager::GetInstance() { return InstanceSlot<CacheManager>::Get(); }

}  // namespace cache

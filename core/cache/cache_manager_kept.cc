// Writes of the photo cache that could not be stored before the cache
// closed: kept in a file over the exit and stored at the next start, or,
// when even that file cannot be written, told to the user.
//
// The file ("photo.db-unsaved" beside the database, else one in the spare
// folder) holds the writes in their order with the rows they touch and what
// they mean, and what of the user's work could not be kept at all. Each
// save supersedes the files before it: at a start only the newest is read.

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_util.h"
#include "base/lock.h"
#include "base/logging.h"
#include "core/cache/cache_db_task.h"
#include "core/cache/cache_manager.h"
#include "core/cache/photo_db.h"
#include "core/sql/byte_record.h"
#include "core/sql/statement.h"

namespace cache {

namespace {

using byte_record::PutBytes;
using byte_record::PutU32;
using byte_record::PutU64;
using byte_record::TakeBytes;
using byte_record::TakeU32;
using byte_record::TakeU64;

const char kMagic[] = "BRINDLE-UNSAVED-WRITES 1\n";
// The most writes and names a file may claim: more is a damaged file.
const uint32 kMaxRecords = 1 << 20;

void PutNames(std::string* out, const std::vector<std::string>& names) {
  PutU32(out, static_cast<uint32>(names.size()));
  for (const std::string& name : names) PutBytes(out, name);
}

bool TakeNames(std::string_view* in, std::vector<std::string>* names) {
  uint32 count = 0;
  if (!TakeU32(in, &count) || count > kMaxRecords) return false;
  for (uint32 i = 0; i < count; ++i) {
    std::string_view name;
    if (!TakeBytes(in, &name)) return false;
    names->emplace_back(name);
  }
  return true;
}

base::Lock& NotKeptAtExitLock() {
  static base::Lock* lock = new base::Lock;
  return *lock;
}

// What the caches closed in this process could not keep, until taken.
NotKept& NotKeptAtExit() {
  static NotKept* not_kept = new NotKept;
  return *not_kept;
}

// What a kept file holds.
struct KeptFile {
  uint64 generation = 0;
  NotKept not_kept;
  std::vector<DBTask*> tasks;
};

std::string EncodeKept(uint64 generation, const FilePath& folder, const std::deque<DBTask*>& tasks,
                       const NotKept& not_kept) {
  std::string out(kMagic);
  PutU64(&out, generation);
  PutBytes(&out, folder.value());
  PutNames(&out, not_kept.photos);
  PutNames(&out, not_kept.albums);
  PutU32(&out, static_cast<uint32>(not_kept.exports));
  PutU32(&out, static_cast<uint32>(not_kept.other));
  std::string records;
  uint32 count = 0;
  for (const DBTask* task : tasks) {
    std::string record;
    if (task->retired() || !task->AppendTo(&record)) continue;
    PutBytes(&records, record);
    ++count;
  }
  PutU32(&out, count);
  out += records;
  return out;
}

// False when |bytes| is no kept file of |folder|'s cache; the tasks read
// until then are deleted.
bool DecodeKept(const std::string& bytes, const FilePath& folder, sql::Connection* connection,
                KeptFile* file) {
  std::string_view in(bytes);
  const std::string_view magic(kMagic);
  if (in.substr(0, magic.size()) != magic) return false;
  in.remove_prefix(magic.size());
  std::string_view owner;
  uint32 exports = 0, other = 0, count = 0;
  bool ok = TakeU64(&in, &file->generation) && TakeBytes(&in, &owner) && owner == folder.value() &&
            TakeNames(&in, &file->not_kept.photos) && TakeNames(&in, &file->not_kept.albums) &&
            TakeU32(&in, &exports) && TakeU32(&in, &other) && TakeU32(&in, &count) &&
            count <= kMaxRecords;
  file->not_kept.exports = static_cast<int>(exports);
  file->not_kept.other = static_cast<int>(other);
  for (uint32 i = 0; ok && i < count; ++i) {
    std::string_view record;
    DBTask* task = nullptr;
    ok = TakeBytes(&in, &record) && (task = DBTask::ReadFrom(connection, &record)) != nullptr;
    if (task) file->tasks.push_back(task);
  }
  if (!ok) {
    for (DBTask* task : file->tasks) delete task;
    file->tasks.clear();
  }
  return ok;
}

}  // namespace

// --- DBTask as bytes -------------------------------------------------------

bool DBTask::AppendTo(std::string* out) const {
  out->push_back(after_all_ahead_ ? 1 : 0);
  out->push_back(static_cast<char>(meaning_.kind));
  PutBytes(out, meaning_.name);
  PutU32(out, static_cast<uint32>(meaning_.count));
  PutU32(out, static_cast<uint32>(keys_.size()));
  for (const Key& key : keys_) {
    out->push_back(static_cast<char>(key.table));
    out->push_back(key.whole ? 1 : 0);
    PutU64(out, static_cast<uint64>(key.id.low));
    PutU64(out, static_cast<uint64>(key.id.high));
  }
  PutU32(out, static_cast<uint32>(statements_.size()));
  for (const auto& statement : statements_) {
    if (!statement->AppendDeferredTo(out)) return false;
  }
  return true;
}

// static
DBTask* DBTask::ReadFrom(sql::Connection* connection, std::string_view* in) {
  if (in->size() < 2) return nullptr;
  std::unique_ptr<DBTask> task(new DBTask(nullptr));
  task->after_all_ahead_ = (*in)[0] != 0;
  const uint8 kind = static_cast<uint8>((*in)[1]);
  in->remove_prefix(2);
  std::string_view name;
  uint32 count = 0, keys = 0;
  if (kind > WriteMeaning::kExport || !TakeBytes(in, &name) || !TakeU32(in, &count) ||
      !TakeU32(in, &keys) || keys > kMaxRecords)
    return nullptr;
  task->meaning_.kind = static_cast<WriteMeaning::Kind>(kind);
  task->meaning_.name = std::string(name);
  task->meaning_.count = static_cast<int>(count);
  for (uint32 i = 0; i < keys; ++i) {
    if (in->size() < 2) return nullptr;
    const uint8 table = static_cast<uint8>((*in)[0]);
    const bool whole = (*in)[1] != 0;
    in->remove_prefix(2);
    uint64 low = 0, high = 0;
    if (table > static_cast<uint8>(CacheTable::kChanges) || !TakeU64(in, &low) ||
        !TakeU64(in, &high))
      return nullptr;
    task->keys_.push_back(Key{static_cast<CacheTable>(table), whole,
                              UniqueID(static_cast<int64>(low), static_cast<int64>(high))});
  }
  uint32 statements = 0;
  if (!TakeU32(in, &statements) || statements > kMaxRecords) return nullptr;
  for (uint32 i = 0; i < statements; ++i) {
    sql::Statement* statement = sql::Statement::NewDeferredFrom(connection, in);
    if (!statement) return nullptr;
    task->AddStatement(statement);
  }
  return task.release();
}

// --- Loading and saving ------------------------------------------------------

// static
NotKept CacheManager::TakeNotKeptAtExit() {
  base::AutoLock lock(NotKeptAtExitLock());
  NotKept taken;
  std::swap(taken, NotKeptAtExit());
  return taken;
}

void CacheManager::LoadKeptWrites() {
  KeptFile newest;
  bool found = false;
  for (const FilePath& path : {KeptWritesPath(), SpareKeptWritesPath()}) {
    if (path.empty() || !file_util::PathExists(path)) continue;
    m_keptFilesLoaded.push_back(path);
    std::string bytes;
    KeptFile file;
    if (!file_util::ReadRegularFileToString(path, &bytes) ||
        !DecodeKept(bytes, m_userFolder, &m_db->db(), &file)) {
      LOG(ERROR) << "The kept cache writes in " << path.value() << " cannot be read";
      continue;
    }
    if (found && file.generation <= newest.generation) {
      // An older save: what it held went into the newer one.
      for (DBTask* task : file.tasks) delete task;
      continue;
    }
    for (DBTask* task : newest.tasks) delete task;
    newest = std::move(file);
    found = true;
  }
  if (m_keptFilesLoaded.empty()) return;
  m_keptGeneration = newest.generation;
  // They were queued before anything of this run.
  for (auto it = newest.tasks.rbegin(); it != newest.tasks.rend(); ++it) {
    m_tasks.push_front(*it);
    m_queuedBytes += (*it)->size();
  }
  if (newest.not_kept.other > 0) {
    // Copies of the service's data were lost: the synchronisation no longer
    // knows what the file holds and works every album again.
    sql::Statement* times = NewWriteStatement("DELETE FROM meta WHERE key=? OR key=?");
    times->BindCString(0, kPhotoTimestampKey);
    times->BindCString(1, kSharedPhotoTimestampKey);
    DBTask* forget = new DBTask(times);
    forget->AddStatement(
        NewWriteStatement("UPDATE collections SET LastModify=0 WHERE NotUpload IS NOT 1"));
    forget->TouchesTable(CacheTable::kMeta);
    forget->TouchesTable(CacheTable::kCollections);
    PushTask(forget);
  }
  if (!newest.tasks.empty()) {
    LOG(INFO) << newest.tasks.size() << " cache writes kept from the last run are stored now";
    RunTasks();
  }
  if (m_tasks.empty()) {
    for (const FilePath& path : m_keptFilesLoaded) file_util::Delete(path, false);
    m_keptFilesLoaded.clear();
  }
  if (!newest.not_kept.empty()) {
    scoped_refptr<CacheNotice> notice(new CacheNotice(CacheNotice::kWritesNotKept));
    notice->not_kept = newest.not_kept;
    Tell(notice);
  }
}

void CacheManager::SaveKeptWrites() {
  NotKept lost = m_notKept;
  // Operations that never ran: the database could not be opened.
  for (const auto& held : m_held) {
    if (held.second.kind != WriteMeaning::kOther) lost.Add(held.second);
  }
  m_held.clear();
  const FilePath beside = KeptWritesPath();
  const FilePath spare = SpareKeptWritesPath();
  std::vector<FilePath> stale = m_keptFilesLoaded;
  m_keptFilesLoaded.clear();
  if (m_tasks.empty() && lost.empty()) {
    for (const FilePath& path : stale) file_util::Delete(path, false);
    return;
  }
  const uint64 generation = ++m_keptGeneration;
  const std::string bytes = EncodeKept(generation, m_userFolder, m_tasks, lost);
  if (!spare.empty()) file_util::CreateDirectory(spare.DirName());
  FilePath written;
  for (const FilePath& path : {beside, spare}) {
    if (!path.empty() && m_fileWriter(path, bytes)) {
      written = path;
      break;
    }
  }
  if (!written.empty()) {
    LOG(WARNING) << m_tasks.size() << " cache writes could not be stored; they are kept in "
                 << written.value() << " for the next start";
    for (const FilePath& path : {beside, spare}) {
      if (!path.empty() && path != written) file_util::Delete(path, false);
    }
    if (lost.empty()) return;
  } else {
    // The writes themselves cannot be kept: they are lost as well. What
    // they were is kept for the next start if so little still fits.
    for (const DBTask* task : m_tasks) {
      if (!task->retired()) lost.Add(task->meaning());
    }
    const std::string names = EncodeKept(generation, m_userFolder, {}, lost);
    for (const FilePath& path : {beside, spare}) {
      if (!path.empty() && m_fileWriter(path, names)) break;
    }
    LOG(ERROR) << m_tasks.size() << " cache writes could not be stored nor kept";
  }
  base::AutoLock lock(NotKeptAtExitLock());
  NotKeptAtExit().Merge(lost);
}

}  // namespace cache

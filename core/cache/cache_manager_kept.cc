// Writes of the photo cache that could not be stored before the cache
// closed: kept in a file over the exit and stored at the next start, or,
// when even that file cannot be written, told to the user.
//
// The file ("photo.db-unsaved" beside the database, else one in the spare
// folder) holds the writes in their order with the rows they touch and what
// they mean, and what of the user's work could not be kept at all; ahead of
// the writes, a short index of what they mean, so that a file cut short
// still names all of it. Each save supersedes the files before it: at a
// start only the newest is read. It is known by what it holds (its first
// line), not by the folder it was written in: a data folder moved whole
// keeps it. One that cannot be read whole is set aside beside, never
// deleted: the writes ahead of the damage are stored and the rest named.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_util.h"
#include "base/lock.h"
#include "base/logging.h"
#include "base/time.h"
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

const char kMagic[] = "BRINDLE-UNSAVED-WRITES 2\n";
// Written by the release before: no index of the writes.
const char kMagicWithoutIndex[] = "BRINDLE-UNSAVED-WRITES 1\n";
// The name a file is written under before it replaces the file itself.
const char kPartialSuffix[] = ".part";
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

void PutNotKept(std::string* out, const NotKept& not_kept) {
  PutNames(out, not_kept.photos);
  PutNames(out, not_kept.albums);
  PutU32(out, static_cast<uint32>(not_kept.exports));
  PutU32(out, static_cast<uint32>(not_kept.other));
}

bool TakeNotKept(std::string_view* in, NotKept* not_kept) {
  uint32 exports = 0, other = 0;
  if (!TakeNames(in, &not_kept->photos) || !TakeNames(in, &not_kept->albums) ||
      !TakeU32(in, &exports) || !TakeU32(in, &other))
    return false;
  not_kept->exports = static_cast<int>(exports);
  not_kept->other = static_cast<int>(other);
  return true;
}

// Takes what |meaning| names out of |index| (one name, or its count).
void Remove(const WriteMeaning& meaning, NotKept* index) {
  auto remove_name = [&](std::vector<std::string>* names) {
    for (auto it = names->begin(); it != names->end(); ++it) {
      if (*it == meaning.name) {
        names->erase(it);
        return;
      }
    }
  };
  switch (meaning.kind) {
    case WriteMeaning::kImportedPhoto: remove_name(&index->photos); break;
    case WriteMeaning::kAlbum: remove_name(&index->albums); break;
    case WriteMeaning::kExport: index->exports = std::max(0, index->exports - meaning.count); break;
    default: index->other = std::max(0, index->other - 1); break;
  }
}

// Writes |bytes| under a name of its own beside |path|, flushed to the disk,
// and renames it over |path|: a crash or a full disk leaves the old file or
// the new one. A part that a kill left behind is removed at the next start
// (LoadKeptWrites), so none outlives it.
bool ReplaceWhole(const FilePath& path, const std::string& bytes) {
  const std::string partial = path.value() + kPartialSuffix;
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  ok = ok && ::rename(partial.c_str(), path.value().c_str()) == 0;
  if (!ok) ::unlink(partial.c_str());
  return ok;
}

// Reads at most |limit| bytes from the start of the regular file |path|
// into |bytes|; |size| is the file's whole size.
bool ReadHead(const FilePath& path, int64 limit, std::string* bytes, int64* size) {
  int fd = ::open(path.value().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (ok) {
    *size = static_cast<int64>(info.st_size);
    bytes->resize(static_cast<size_t>(std::min<int64>(*size, limit)));
    size_t done = 0;
    while (ok && done < bytes->size()) {
      const ssize_t n = ::read(fd, &(*bytes)[done], bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // shorter than it was: read as cut
      done += static_cast<size_t>(n);
    }
    bytes->resize(done);
  }
  ::close(fd);
  return ok;
}

// Renames a kept file that cannot be read whole to a new name beside it
// ("<name>.damaged-<UTC time>"); empty when it stays where it is.
FilePath SetKeptFileAside(const FilePath& path) {
  base::Time::Exploded now;
  base::Time::Now().UTCExplode(&now);
  char stamp[32];
  snprintf(stamp, sizeof(stamp), "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day_of_month,
           now.hour, now.minute, now.second);
  for (int n = 1; n <= 100; ++n) {
    std::string name = path.value() + ".damaged-" + stamp;
    if (n > 1) name += "-" + std::to_string(n);
    const FilePath target(name);
    if (file_util::PathExists(target)) continue;
    if (::rename(path.value().c_str(), name.c_str()) == 0) return target;
    break;
  }
  return FilePath();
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

// What a kept file holds, as far as it could be read.
struct KeptFile {
  uint64 generation = 0;
  // Every byte was read as a kept file.
  bool whole = false;
  // What could not be kept in the run that wrote it, and what of its
  // writes could not be read back.
  NotKept not_kept;
  // The writes read whole, in order, up to any damage.
  std::vector<DBTask*> tasks;
};

std::string EncodeKept(uint64 generation, const FilePath& folder, const std::deque<DBTask*>& tasks,
                       const NotKept& not_kept) {
  std::string out(kMagic);
  PutU64(&out, generation);
  PutBytes(&out, folder.value());  // where it was written, for a bug report
  PutNotKept(&out, not_kept);
  std::string records;
  NotKept index;
  uint32 count = 0;
  for (const DBTask* task : tasks) {
    std::string record;
    if (task->retired() || !task->AppendTo(&record)) continue;
    PutBytes(&records, record);
    index.Add(task->meaning());
    ++count;
  }
  PutNotKept(&out, index);
  PutU32(&out, count);
  out += records;
  return out;
}

// Reads what can be read of |bytes|.
void DecodeKept(const std::string& bytes, sql::Connection* connection, KeptFile* file) {
  std::string_view in(bytes);
  const std::string_view magic(kMagic), old_magic(kMagicWithoutIndex);
  const bool indexed = in.substr(0, magic.size()) == magic;
  if (!indexed && in.substr(0, old_magic.size()) != old_magic) return;
  in.remove_prefix(magic.size());
  std::string_view owner;
  NotKept index;
  uint32 count = 0;
  if (!TakeU64(&in, &file->generation) || !TakeBytes(&in, &owner) ||
      !TakeNotKept(&in, &file->not_kept) || (indexed && !TakeNotKept(&in, &index)) ||
      !TakeU32(&in, &count) || count > kMaxRecords)
    return;
  bool ok = true;
  for (uint32 i = 0; ok && i < count; ++i) {
    std::string_view record;
    DBTask* task = nullptr;
    ok = TakeBytes(&in, &record) && (task = DBTask::ReadFrom(connection, &record)) != nullptr;
    if (!task) break;
    Remove(task->meaning(), &index);
    file->tasks.push_back(task);
  }
  file->whole = ok && in.empty();
  // What the writes not read meant.
  if (!file->whole) file->not_kept.Merge(index);
}

}  // namespace

// static
bool CacheManager::ReplaceKeptFile(const FilePath& path, const std::string& bytes) {
  return ReplaceWhole(path, bytes);
}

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
  // Where the newest file went when it could not be read whole (empty:
  // whole, or it could not be renamed).
  FilePath newest_aside;
  for (const FilePath& path : {KeptWritesPath(), SpareKeptWritesPath()}) {
    if (path.empty()) continue;
    // A save that a kill cut short.
    file_util::Delete(FilePath(path.value() + kPartialSuffix), false);
    if (!file_util::PathExists(path)) continue;
    KeptFile file;
    int64 size = 0;
    std::string bytes;
    if (ReadHead(path, kMaxKeptFileBytes, &bytes, &size)) DecodeKept(bytes, &m_db->db(), &file);
    // Beyond the bound it is read as if cut there.
    if (size > kMaxKeptFileBytes) file.whole = false;
    bytes = std::string();
    FilePath aside;
    if (file.whole) {
      m_keptFilesLoaded.push_back(path);
    } else {
      aside = SetKeptFileAside(path);
      LOG(ERROR) << "The kept cache writes in " << path.value() << " (" << size
                 << " bytes) cannot be read whole; " << file.tasks.size()
                 << " of them are stored and the file is kept as "
                 << (aside.empty() ? path.value() : aside.value());
      if (aside.empty()) aside = path;
    }
    if (found && file.generation <= newest.generation) {
      // An older save: what it held went into the newer one.
      for (DBTask* task : file.tasks) delete task;
      continue;
    }
    for (DBTask* task : newest.tasks) delete task;
    newest = std::move(file);
    newest_aside = aside;
    found = true;
  }
  if (!found) return;
  m_keptGeneration = newest.generation;
  // They were queued before anything of this run.
  for (auto it = newest.tasks.rbegin(); it != newest.tasks.rend(); ++it) {
    m_tasks.push_front(*it);
    m_queuedBytes += (*it)->size();
    // An upload row waiting to be stored: the queue hears of it once it is
    // (TellRestoredUploads), should that be after the upload list was read.
    const UniqueID upload = (*it)->FirstRowOf(CacheTable::kTask);
    if ((*it)->meaning().kind == WriteMeaning::kImportedPhoto && upload.IsValid())
      m_restoredUploads[*it] = upload;
  }
  if (newest.not_kept.other > 0 || !newest.whole) {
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
  if (!newest.not_kept.empty() || !newest.whole) {
    scoped_refptr<CacheNotice> notice(new CacheNotice(CacheNotice::kWritesNotKept));
    notice->not_kept = newest.not_kept;
    notice->readable = newest.whole;
    notice->set_aside = newest_aside;
    Tell(notice);
  }
}

void CacheManager::TellRestoredUploads(const std::vector<UniqueID>& photo_ids) {
  if (photo_ids.empty() || !m_uploadListRead || m_closed || !m_restoredUploadsSink) return;
  LOG(INFO) << photo_ids.size() << " uploads kept from the last run are stored now";
  m_restoredUploadsSink(photo_ids);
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

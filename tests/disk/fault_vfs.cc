/*
 * Puts a layer between SQLite and the Unix file system that can refuse writes on demand. Open
 * marks each file as watched or not by its path, and Write asks Fails, which combines that mark
 * with the fault now set; nearly everything else is handed to the real file system unchanged. One
 * process-wide State links the FaultVfs object to these callbacks, which SQLite calls as plain
 * functions. A FaultVfs must exist before a database is opened, since a connection keeps the file
 * system it was opened with.
 */
#include "tests/disk/fault_vfs.h"

#include <errno.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace disk_test {

namespace {

// The mutex serialises only the constructor and destructor of FaultVfs. The file callbacks take no
// lock, so the values a test changes while SQLite is running are atomics.
struct State {
  std::mutex lock;
  std::string folder;
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs vfs;
  std::atomic<int> fault{FaultVfs::kNone};
  std::atomic<int64> limit{0};
  std::atomic<int> failed{0};
};

// Allocated once and never deleted: SQLite holds a pointer to the vfs inside it, which has to stay
// valid whatever the order of destruction at exit.
State& TheState() {
  static State* state = new State;
  return *state;
}

// Our file: the real one's bytes follow this header in one allocation.
struct File {
  // Has to stay the first member: SQLite passes a sqlite3_file pointer that is cast to File.
  sqlite3_file base;
  sqlite3_file* real;
  int flags;
  bool watched;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

// Under kDiskFull only the end of the write counts, and only for a main database file. With a
// limit of 8192, 4096 bytes at offset 4096 end at 8192 and pass; the same amount at offset 8192
// ends at 12288 and fails. Rewriting pages below the limit goes on working.
bool Fails(sqlite3_file* file, sqlite3_int64 offset, int amount) {
  File* f = reinterpret_cast<File*>(file);
  State& state = TheState();
  if (!f->watched) return false;
  switch (state.fault.load()) {
    case FaultVfs::kReadOnly: return true;
    case FaultVfs::kDiskFull:
      return (f->flags & SQLITE_OPEN_MAIN_DB) && offset + amount > state.limit.load();
    default: return false;
  }
}

int Close(sqlite3_file* file) {
  int rc = Real(file)->pMethods ? Real(file)->pMethods->xClose(Real(file)) : SQLITE_OK;
  return rc;
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (Fails(file, offset, amount)) {
    ++TheState().failed;
    return TheState().fault.load() == FaultVfs::kDiskFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
  }
  return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) { return Real(file)->pMethods->xSync(Real(file), flags); }
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int lock) { return Real(file)->pMethods->xLock(Real(file), lock); }
int Unlock(sqlite3_file* file, int lock) { return Real(file)->pMethods->xUnlock(Real(file), lock); }
int CheckReservedLock(sqlite3_file* file, int* out) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
  return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) {
  return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
int ShmUnmap(sqlite3_file* file, int delete_flag) {
  return Real(file)->pMethods->xShmUnmap(Real(file), delete_flag);
}
// SQLITE_OK with a null page makes SQLite fall back on Read; an error code here would fail the
// query instead.
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  // No memory-mapped reads: every write goes through Write.
  *out = nullptr;
  return SQLITE_OK;
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) { return SQLITE_OK; }

// The initialisers are positional and must keep the order of sqlite3_io_methods. Version 3 is what
// makes SQLite look at the last two slots; the Shm ones need version 2.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  State& state = TheState();
  File* f = reinterpret_cast<File*>(file);
  f->real = reinterpret_cast<sqlite3_file*>(f + 1);
  f->flags = flags;
  // SQLite passes a null name for temporary files, so these are not watched. An empty folder would
  // match every name and therefore watches nothing.
  f->watched = name && !state.folder.empty() &&
               std::strncmp(name, state.folder.c_str(), state.folder.size()) == 0;
  // SQLite calls xClose only when this is set, so an open that fails below is never followed by
  // Close.
  f->base.pMethods = nullptr;
  // Refused before the real open, so no journal is created on disk. It is counted together with
  // the failed writes, while the database file itself still opens.
  if (f->watched && state.fault.load() == FaultVfs::kReadOnly &&
      (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL))) {
    ++state.failed;
    return SQLITE_CANTOPEN;
  }
  int rc = state.real->xOpen(state.real, name, f->real, flags, out_flags);
  if (rc == SQLITE_OK) f->base.pMethods = &kMethods;
  return rc;
}

// These forwards replace the vfs argument with the real one, because its methods expect their own
// structure and not ours.
int Delete(sqlite3_vfs*, const char* name, int sync) {
  return TheState().real->xDelete(TheState().real, name, sync);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return TheState().real->xAccess(TheState().real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return TheState().real->xFullPathname(TheState().real, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
  return TheState().real->xDlOpen(TheState().real, name);
}
void DlError(sqlite3_vfs*, int size, char* out) {
  TheState().real->xDlError(TheState().real, size, out);
}
// A function that returns a pointer to a function; the declarator has to wrap both the name and
// the parameters.
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return TheState().real->xDlSym(TheState().real, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) { TheState().real->xDlClose(TheState().real, handle); }
int Randomness(sqlite3_vfs*, int size, char* out) {
  return TheState().real->xRandomness(TheState().real, size, out);
}
int Sleep(sqlite3_vfs*, int us) { return TheState().real->xSleep(TheState().real, us); }
int CurrentTime(sqlite3_vfs*, double* out) {
  return TheState().real->xCurrentTime(TheState().real, out);
}
int GetLastError(sqlite3_vfs*, int size, char* out) {
  return TheState().real->xGetLastError(TheState().real, size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return TheState().real->xCurrentTimeInt64(TheState().real, out);
}

}  // namespace

FaultVfs::FaultVfs(const std::string& folder) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.lock);
  state.folder = folder;
  state.fault = kNone;
  state.failed = 0;
  // Filled once per process; a later FaultVfs registers the same structure again.
  if (!state.real) {
    state.real = sqlite3_vfs_find("unix");
    std::memset(&state.vfs, 0, sizeof(state.vfs));
    // Version 2 covers xCurrentTimeInt64, the last slot set here; the system call slots of version
    // 3 stay null.
    state.vfs.iVersion = 2;
    // SQLite allocates this many bytes for each file, which gives Open the room behind File for
    // the real file's structure.
    state.vfs.szOsFile = static_cast<int>(sizeof(File)) + state.real->szOsFile;
    state.vfs.mxPathname = state.real->mxPathname;
    state.vfs.zName = "brindle-fault";
    state.vfs.xOpen = Open;
    state.vfs.xDelete = Delete;
    state.vfs.xAccess = Access;
    state.vfs.xFullPathname = FullPathname;
    state.vfs.xDlOpen = DlOpen;
    state.vfs.xDlError = DlError;
    state.vfs.xDlSym = DlSym;
    state.vfs.xDlClose = DlClose;
    state.vfs.xRandomness = Randomness;
    state.vfs.xSleep = Sleep;
    state.vfs.xCurrentTime = CurrentTime;
    state.vfs.xGetLastError = GetLastError;
    state.vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  }
  // The 1 makes it the default, so code that opens a database without naming a file system gets
  // this one.
  sqlite3_vfs_register(&state.vfs, 1);
}

FaultVfs::~FaultVfs() {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.lock);
  // Files still open through this layer stop failing from here on.
  state.fault = kNone;
  sqlite3_vfs_register(state.real, 1);
  sqlite3_vfs_unregister(&state.vfs);
  state.folder.clear();
}

void FaultVfs::Set(Fault fault, int64 limit) {
  // The limit goes first: a thread that already sees kDiskFull then also sees the limit that
  // belongs to it.
  TheState().limit = limit;
  TheState().fault = fault;
}

int FaultVfs::failed_writes() const { return TheState().failed.load(); }

}  // namespace disk_test

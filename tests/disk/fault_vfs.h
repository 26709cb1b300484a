// A SQLite file system over the real one that fails the way a full or a
// read-only disk fails, for the files below one folder, while a test wants
// it: the storage faults reach the cache exactly as the operating system's
// errors reach SQLite (ENOSPC: "database or disk is full"; EROFS: an
// I/O error on writing, and no journal can be made).

#ifndef TESTS_DISK_FAULT_VFS_H_
#define TESTS_DISK_FAULT_VFS_H_

#include <string>

#include "base/basictypes.h"

namespace disk_test {

class FaultVfs {
 public:
  enum Fault {
    kNone,
    // A write that would make a database file longer than the limit fails
    // (ENOSPC); writes within it, and journals, still succeed.
    kDiskFull,
    // Every write fails and no journal can be opened (EROFS).
    kReadOnly,
  };

  // Registers itself as SQLite's default file system for its life; files
  // outside |folder| are never failed.
  explicit FaultVfs(const std::string& folder);
  ~FaultVfs();

  // |limit|: the size a database file may reach under kDiskFull.
  void Set(Fault fault, int64 limit = 0);
  // How many writes were failed so far.
  int failed_writes() const;

 private:
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;
};

}  // namespace disk_test

#endif  // TESTS_DISK_FAULT_VFS_H_

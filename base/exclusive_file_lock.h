#ifndef BASE_EXCLUSIVE_FILE_LOCK_H_
#define BASE_EXCLUSIVE_FILE_LOCK_H_

#include "base/basictypes.h"
#include "base/file_path.h"

namespace base {

// An exclusive advisory lock on one file (flock), held from a successful
// TryLock until Unlock or the object's end.
//
// - The system drops the lock when the holding process ends in any way, so
//   a crash or a kill never leaves it behind; nothing is read back from the
//   file (it stays empty).
// - Each holder opens the file anew, so two holders in one process exclude
//   each other as two processes do.
// - The file's descriptor is closed in programs this process starts: a
//   helper that outlives the program never keeps the lock.
//
// Not thread-safe: one thread uses an object.
class ExclusiveFileLock {
 public:
  enum Result {
    LOCKED,          // held now (also when it already was, by this object)
    HELD_ELSEWHERE,  // another holder, in this or another process, has it
    FAILED,          // the file cannot be made or opened, or is no regular
                     // file (a link, a FIFO or a folder is never used)
  };

  ExclusiveFileLock();
  ~ExclusiveFileLock();

  // Takes the lock on |path|, making the file (mode 0600) when missing.
  // Never waits for another holder.
  Result TryLock(const FilePath& path);
  // Lets the lock go; nothing when none is held.
  void Unlock();

  bool locked() const { return fd_ >= 0; }
  // The locked file, empty when none is held.
  const FilePath& path() const { return path_; }

 private:
  int fd_;
  FilePath path_;

  DISALLOW_COPY_AND_ASSIGN(ExclusiveFileLock);
};

}  // namespace base

#endif  // BASE_EXCLUSIVE_FILE_LOCK_H_

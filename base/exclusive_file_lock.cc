#include "base/exclusive_file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/logging.h"

namespace base {

ExclusiveFileLock::ExclusiveFileLock() : fd_(-1) {}

ExclusiveFileLock::~ExclusiveFileLock() { Unlock(); }

ExclusiveFileLock::Result ExclusiveFileLock::TryLock(const FilePath& path) {
  if (fd_ >= 0) {
    if (path == path_) return LOCKED;
    Unlock();
  }
  if (path.empty()) return FAILED;
  int fd;
  // O_NOFOLLOW: a link planted at the name is not followed; O_NONBLOCK: a
  // FIFO there does not hang the open (it is refused below).
  do {
    fd = ::open(path.value().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    LOG(WARNING) << "The lock file " << path << " cannot be opened (errno " << errno << ")";
    return FAILED;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    LOG(WARNING) << "The lock file " << path << " is no regular file";
    ::close(fd);
    return FAILED;
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return HELD_ELSEWHERE;
    LOG(WARNING) << "The lock file " << path << " cannot be locked (errno " << error << ")";
    return FAILED;
  }
  fd_ = fd;
  path_ = path;
  return LOCKED;
}

void ExclusiveFileLock::Unlock() {
  if (fd_ < 0) return;
  // Closing the only descriptor of this open lets the lock go.
  ::close(fd_);
  fd_ = -1;
  path_ = FilePath();
}

}  // namespace base

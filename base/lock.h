/*
 * Wraps std::mutex in a lock with two scope guards: AutoLock holds it for a scope, and AutoUnlock
 * gives it up for a scope and takes it back.
 */
#ifndef BASE_LOCK_H_
#define BASE_LOCK_H_

#include <mutex>

#include "base/basictypes.h"

namespace base {

// A plain (non-recursive) mutual-exclusion lock.
class Lock {
 public:
  Lock() = default;
  void Acquire() { mutex_.lock(); }
  void Release() { mutex_.unlock(); }
  bool Try() { return mutex_.try_lock(); }
  void AssertAcquired() const {}
  std::mutex& native() { return mutex_; }

 private:
  std::mutex mutex_;
  DISALLOW_COPY_AND_ASSIGN(Lock);
};

class AutoLock {
 public:
  explicit AutoLock(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  ~AutoLock() { lock_.Release(); }

 private:
  Lock& lock_;
  DISALLOW_COPY_AND_ASSIGN(AutoLock);
};

// The calling thread must hold the lock on entry, and the destructor may block until it has it
// again.
class AutoUnlock {
 public:
  explicit AutoUnlock(Lock& lock) : lock_(lock) { lock_.Release(); }
  ~AutoUnlock() { lock_.Acquire(); }

 private:
  Lock& lock_;
  DISALLOW_COPY_AND_ASSIGN(AutoUnlock);
};

}  // namespace base

#endif  // BASE_LOCK_H_

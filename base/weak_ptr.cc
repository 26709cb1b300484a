#include "base/weak_ptr.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "base/logging.h"

namespace base {
namespace internal {

namespace {

long CurrentThreadId() {
  thread_local long tid = static_cast<long>(::syscall(SYS_gettid));
  return tid;
}

}  // namespace

bool WeakReferenceFlag::OnBoundThread() const {
  long self = CurrentThreadId();
  long bound = 0;
  if (bound_thread_.compare_exchange_strong(bound, self, std::memory_order_acq_rel)) return true;
  return bound == self;
}

bool WeakReferenceFlag::IsValid() const {
  if (!CHECKED(OnBoundThread())) return false;
  return valid_.load(std::memory_order_acquire);
}

void WeakReferenceFlag::Invalidate() {
  // With the factory's reference the only one, no pointer is left that
  // another thread could be looking through.
  CHECK(HasOneRef() || OnBoundThread()) << "weak pointers invalidated off their owner's thread";
  valid_.store(false, std::memory_order_release);
}

}  // namespace internal
}  // namespace base

#ifndef CORE_TRANSFER_IMPORT_POOL_H_
#define CORE_TRANSFER_IMPORT_POOL_H_

#include <deque>
#include <memory>
#include <vector>

#include "base/basictypes.h"
#include "base/lock.h"
#include "base/once_closure.h"

namespace base {
class Thread;
}

namespace Brindle {

// A few threads for the per-file work of the import. A task runs on an idle
// thread, or waits until one is idle; waiting tasks start in the order they
// were posted.
class ImportPool {
 public:
  // The largest pool there is.
  static constexpr int kMaxThreads = 6;
  // One thread fewer than the machine has cores (the Worker keeps one),
  // between 1 and kMaxThreads.
  static int DefaultSize();

  explicit ImportPool(int threads);
  // Stops the pool (see Stop).
  ~ImportPool();

  // Starts the threads; false when none could start.
  bool Start();
  // Any thread. False (the task destroyed unrun) once the pool stopped or
  // when none of its threads is left to run it.
  bool Post(base::OnceClosure task);
  // Any thread: runs |task| only on a thread idle now, ahead of nothing;
  // false (the task destroyed unrun) when none is or the pool stopped.
  bool PostIfIdle(base::OnceClosure task);
  // Destroys the tasks still waiting unrun, lets the running ones end and
  // joins the threads. Safe to call more than once; not on a pool thread.
  void Stop();

  int size() const { return static_cast<int>(threads_.size()); }

  // Tests: ends the loop of thread |index| as if it had ended on its own
  // (the pool goes on and finds out at its next post there). Not while
  // the thread runs a task.
  void StopThreadForTesting(int index);

 private:
  bool PostTask(base::OnceClosure task, bool may_wait);
  // Pool thread |index|: runs |task|, then every task waiting, then goes idle.
  void RunOn(size_t index, base::OnceClosure task);

  std::vector<std::unique_ptr<base::Thread> > threads_;
  base::Lock lock_;
  std::deque<base::OnceClosure> waiting_;  // Guarded by lock_.
  std::vector<size_t> idle_;               // Guarded by lock_.
  bool stopped_ = false;                   // Guarded by lock_.
  // Threads that started and whose loop still takes work.
  int living_ = 0;  // Guarded by lock_.

  DISALLOW_COPY_AND_ASSIGN(ImportPool);
};

}  // namespace Brindle

#endif  // CORE_TRANSFER_IMPORT_POOL_H_

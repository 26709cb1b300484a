#ifndef BRINDLE_SHELL_HEAP_WARMUP_H_
#define BRINDLE_SHELL_HEAP_WARMUP_H_

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/basictypes.h"

// Writes the first megabytes of thread 0's heap on a thread of its own while
// thread 0 goes on starting the program.
//
// The first write to a page the process has never written costs a page
// fault, and on a virtual machine whose host backs a guest's page only when
// it is first written, tens of microseconds: the start-up's fonts, layouts
// and window allocate some megabytes on thread 0, and their first writes
// were a large part of its time to the first paint.
//
// Made first on thread 0, before anything else allocates much. It takes its
// blocks from thread 0's heap (each under the size the allocator maps on its
// own, so they lie in the heap), and one more above them, held until the
// object is destroyed, so that the blocks once freed are not handed back to
// the system as the heap's free top. Its thread writes each block's pages
// and frees the block; thread 0's later allocations find written pages.
// Nothing depends on it: with another allocator the blocks are merely
// written and freed.
//
// A fork marks every written page for copying while the child shares it,
// and thread 0 would then fault on the warm pages all the same. Where the
// process forks while it starts (a session bus launched for it,
// session_bus_warmup.h), the warm-up is made kWhenReleased and released once
// the fork is over; one never released frees its blocks unwritten.
//
// Finish() waits for the thread; the destructor also frees the held block.
class HeapWarmup {
 public:
  enum class Begin {
    kAtOnce,
    kWhenReleased,
  };

  explicit HeapWarmup(Begin begin);
  ~HeapWarmup();

  // Lets the blocks be written (from any thread).
  void Release();
  void Finish();

 private:
  enum class Step {
    kHeld,       // made kWhenReleased, not released yet
    kWriting,    // released: the blocks are written, then freed
    kFinishing,  // finished before any release: freed unwritten
  };

  void Run();

  std::vector<void*> blocks_;
  void* held_above_ = nullptr;
  std::mutex lock_;
  std::condition_variable changed_;
  Step step_;
  std::thread thread_;

  DISALLOW_COPY_AND_ASSIGN(HeapWarmup);
};

#endif  // BRINDLE_SHELL_HEAP_WARMUP_H_

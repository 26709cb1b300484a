#ifndef CORE_RUNTIME_BRINDLE_THREAD_H_
#define CORE_RUNTIME_BRINDLE_THREAD_H_

#include "base/basictypes.h"
#include "base/location.h"
#include "base/lock.h"
#include "base/once_closure.h"
#include "base/thread.h"

class MessageLoop;

// The program's worker threads, addressed by number through one table.
// A post to a number whose thread is absent or whose loop is not running is
// refused: the closure is destroyed unrun, here, and false is returned.
class BrindleThread : public base::Thread {
 public:
  enum ID {
    UI = 0,
    DATASOURCE_LOADER,
    THUMB_CACHE,
    IMAGE,
    WORKER,
    SYNC,
    DB,
    IMPORTER,
    EXPORTER,
    ID_COUNT
  };

  // Names the thread and enters it into the table; does not start it.
  explicit BrindleThread(ID identifier);
  // Enters an already running loop (the UI loop) under |identifier|.
  BrindleThread(ID identifier, MessageLoop* message_loop);
  // Leaves the table (when the slot still holds this thread), then stops.
  ~BrindleThread() override;

  static bool PostTask(ID identifier, const tracked_objects::Location& from_here,
                       base::OnceClosure closure);
  static bool PostDelayedTask(ID identifier, const tracked_objects::Location& from_here,
                              base::OnceClosure closure, int64 delay_ms);

  // Finds the number of the calling thread; false for threads outside the table.
  static bool GetCurrentThreadIdentifier(ID* identifier);

  ID identifier() const { return identifier_; }

 private:
  static bool PostTaskHelper(ID identifier, const tracked_objects::Location& from_here,
                             base::OnceClosure closure, int64 delay_ms, bool nestable);
  void Initialize();

  static base::Lock& lock();
  static BrindleThread* brindle_threads_[ID_COUNT];

  ID identifier_;

  DISALLOW_COPY_AND_ASSIGN(BrindleThread);
};

#endif  // CORE_RUNTIME_BRINDLE_THREAD_H_

#include "core/runtime/brindle_thread.h"

#include "base/logging.h"
#include "base/message_loop.h"

namespace {

const char* const kBrindleThreadNames[BrindleThread::ID_COUNT] = {
    "",  // UI: the main loop carries its own name.
    "DataSource_Loader",
    "ThumbCache",
    "Image",
    "Worker",
    "Sync",
    "DB",
    "Importer",
    "Exporter",
};

}  // namespace

BrindleThread* BrindleThread::brindle_threads_[ID_COUNT];

// static
base::Lock& BrindleThread::lock() {
  // Created on first use and never destroyed, so posts from threads that
  // outlive static destruction still find a valid lock.
  static base::Lock* lock = new base::Lock;
  return *lock;
}

BrindleThread::BrindleThread(ID identifier)
    : base::Thread(identifier >= 0 && identifier < ID_COUNT ? kBrindleThreadNames[identifier] : ""),
      identifier_(identifier) {
  Initialize();
}

BrindleThread::BrindleThread(ID identifier, MessageLoop* message_loop)
    : base::Thread(message_loop ? message_loop->thread_name() : std::string()),
      identifier_(identifier) {
  SetMessageLoopForWrapper(message_loop);
  Initialize();
}

void BrindleThread::Initialize() {
  CHECK(identifier_ >= 0 && identifier_ < ID_COUNT);
  if (identifier_ < 0 || identifier_ >= ID_COUNT) return;
  base::AutoLock lock_holder(lock());
  CHECK(brindle_threads_[identifier_] == NULL);
  brindle_threads_[identifier_] = this;
}

BrindleThread::~BrindleThread() {
  if (identifier_ >= 0 && identifier_ < ID_COUNT) {
    base::AutoLock lock_holder(lock());
    // A thread that was replaced under its number must not clear its successor.
    if (brindle_threads_[identifier_] == this) brindle_threads_[identifier_] = NULL;
  }
  Stop();
  SetMessageLoopForWrapper(nullptr);
}

// static
bool BrindleThread::PostTask(ID identifier, const tracked_objects::Location& from_here,
                             base::OnceClosure closure) {
  return PostTaskHelper(identifier, from_here, std::move(closure), 0, true);
}

// static
bool BrindleThread::PostDelayedTask(ID identifier, const tracked_objects::Location& from_here,
                                    base::OnceClosure closure, int64 delay_ms) {
  return PostTaskHelper(identifier, from_here, std::move(closure), delay_ms, true);
}

// static
bool BrindleThread::PostTaskHelper(ID identifier, const tracked_objects::Location& from_here,
                                   base::OnceClosure closure, int64 delay_ms, bool nestable) {
  CHECK(identifier >= 0 && identifier < ID_COUNT);
  if (identifier < 0 || identifier >= ID_COUNT) return false;  // |closure| destroyed here.
  scoped_refptr<base::MessageLoopProxy> proxy;
  {
    base::AutoLock lock_holder(lock());
    BrindleThread* thread = brindle_threads_[identifier];
    if (thread && thread->message_loop()) proxy = thread->message_loop_proxy();
  }
  if (!proxy) {
    // Refused. The closure is destroyed after the lock is released (here, on
    // return), since what it captured may post again when destroyed.
    return false;
  }
  // The proxy stays valid after its loop ends; it refuses (and destroys the
  // closure) when the loop has stopped meanwhile.
  return nestable ? proxy->PostDelayedTask(from_here, std::move(closure), delay_ms)
                  : proxy->PostNonNestableDelayedTask(from_here, std::move(closure), delay_ms);
}

// static
bool BrindleThread::GetCurrentThreadIdentifier(ID* identifier) {
  MessageLoop* current = MessageLoop::current();
  if (!current) return false;
  base::AutoLock lock_holder(lock());
  for (int i = 0; i < ID_COUNT; ++i) {
    BrindleThread* thread = brindle_threads_[i];
    if (thread && thread->message_loop() == current) {
      *identifier = thread->identifier_;
      return true;
    }
  }
  return false;
}

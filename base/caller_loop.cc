#include "base/caller_loop.h"

#include "base/message_loop.h"

// static
CallerLoop CallerLoop::Current() {
  MessageLoop* loop = MessageLoop::current();
  return loop ? CallerLoop(loop->message_loop_proxy()) : CallerLoop();
}

bool CallerLoop::Post(const tracked_objects::Location& from_here, Task* task) const {
  if (!task) return false;
  if (!proxy_) {
    delete task;
    return false;
  }
  return proxy_->PostTask(from_here, task);  // Destroys the task when the loop is gone.
}

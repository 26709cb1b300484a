#include "base/caller_loop.h"

#include "base/message_loop.h"

// static
CallerLoop CallerLoop::Current() {
  MessageLoop* loop = MessageLoop::current();
  return loop ? CallerLoop(loop->message_loop_proxy()) : CallerLoop();
}

bool CallerLoop::Post(const tracked_objects::Location& from_here, base::OnceClosure closure) const {
  if (!proxy_) return false;  // |closure| is destroyed unrun, here.
  // Destroys the closure unrun when the loop is gone.
  return proxy_->PostTask(from_here, std::move(closure));
}

#ifndef BASE_MESSAGE_LOOP_PROXY_H_
#define BASE_MESSAGE_LOOP_PROXY_H_

#include "base/basictypes.h"
#include "base/location.h"
#include "base/lock.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"

class MessageLoop;

namespace base {

// A handle to a message loop that stays valid after the loop ends: once the
// loop is gone (or no longer takes work) every post is refused, the closure
// is destroyed unrun, here, and false is returned.
class MessageLoopProxy : public RefCountedThreadSafe<MessageLoopProxy> {
 public:
  // The proxy of the calling thread's loop (null when there is none).
  static scoped_refptr<MessageLoopProxy> CreateForCurrentThread();

  bool PostTask(const tracked_objects::Location& from_here, OnceClosure closure);
  bool PostDelayedTask(const tracked_objects::Location& from_here, OnceClosure closure,
                       int64 delay_ms);
  bool PostNonNestableTask(const tracked_objects::Location& from_here, OnceClosure closure);
  bool PostNonNestableDelayedTask(const tracked_objects::Location& from_here, OnceClosure closure,
                                  int64 delay_ms);
  // True on the loop's own thread while the loop exists.
  bool BelongsToCurrentThread();
  // False once the loop has been destroyed or has stopped taking tasks.
  bool IsAlive();

 private:
  friend class ::MessageLoop;
  friend class RefCountedThreadSafe<MessageLoopProxy>;
  explicit MessageLoopProxy(MessageLoop* loop) : target_(loop) {}
  ~MessageLoopProxy() = default;

  bool PostTaskHelper(const tracked_objects::Location& from_here, OnceClosure closure,
                      int64 delay_ms, bool nestable);
  // Called by the loop when it stops taking tasks.
  void Detach();

  Lock lock_;
  MessageLoop* target_;
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_PROXY_H_

#ifndef BASE_CALLER_LOOP_H_
#define BASE_CALLER_LOOP_H_

// How an answer finds its way back to the thread that asked.
//
// Take CallerLoop::Current() where the request is made (on the asking
// thread), carry it with the request, and answer through it from wherever
// the work ends:
//
//   void Provider::GetAlbums(base::OnceCallback<void(const AlbumList&)> callback) {
//     BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
//         [caller = CallerLoop::Current(), callback = std::move(callback)]() mutable {
//           ...;
//           caller.Answer(FROM_HERE, std::move(callback), list);
//         });
//   }
//
// Answer runs the callback once, with copies of the arguments, on the asking
// loop and destroys it there. When that loop has ended (or the asker had
// none) the callback is destroyed unrun, where it is. Bound with BindWeak
// (base/weak_ptr.h), a page closed before its answer arrives is never called.

#include <utility>

#include "base/location.h"
#include "base/message_loop_proxy.h"
#include "base/once_callback.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"

class MessageLoop;

class CallerLoop {
 public:
  // No loop: every answer is destroyed unrun.
  CallerLoop() = default;
  explicit CallerLoop(scoped_refptr<base::MessageLoopProxy> proxy) : proxy_(std::move(proxy)) {}

  // The calling thread's loop (none when the thread runs no loop).
  static CallerLoop Current();

  bool valid() const { return proxy_.get() != nullptr; }
  explicit operator bool() const { return valid(); }
  // False once the loop has ended (or when there is none).
  bool IsAlive() const { return proxy_ && proxy_->IsAlive(); }
  bool BelongsToCurrentThread() const { return proxy_ && proxy_->BelongsToCurrentThread(); }
  const scoped_refptr<base::MessageLoopProxy>& proxy() const { return proxy_; }

  // Runs |callback| with |args| (stored by value until then) on the asking
  // loop. Takes the callback in every case; false when it was destroyed
  // unrun (loop ended or none).
  template <class... Ts, class... Args>
  bool Answer(const tracked_objects::Location& from_here, base::OnceCallback<void(Ts...)> callback,
              Args&&... args) const {
    if (!callback) return false;
    return Post(from_here, std::move(callback).Bind(std::forward<Args>(args)...));
  }

  // Runs |closure| on the asking loop; destroyed unrun (here) when refused.
  bool Post(const tracked_objects::Location& from_here, base::OnceClosure closure) const;

 private:
  scoped_refptr<base::MessageLoopProxy> proxy_;
};

#endif  // BASE_CALLER_LOOP_H_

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

#include <tuple>
#include <utility>

#include "base/callback.h"
#include "base/location.h"
#include "base/message_loop_proxy.h"
#include "base/once_callback.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/task.h"

class MessageLoop;

// Runs a callback once, with copies of its arguments, on the loop it is
// posted to; deletes the callback with itself, run or not.
template <class CallbackType, class... Stored>
class CallbackTask : public CancelableTask {
 public:
  template <class... Args>
  CallbackTask(CallbackType* runner, Args&&... args)
      : runner_(runner), params_(std::forward<Args>(args)...) {}
  ~CallbackTask() override { delete runner_; }

  void Run() override {
    if (!runner_) return;
    std::apply([this](const auto&... xs) { runner_->Run(xs...); }, params_);
  }
  void Cancel() override {}

 private:
  CallbackType* runner_;
  std::tuple<Stored...> params_;
};

template <class... Ts, class... Args>
CancelableTask* NewCallbackTask(CallbackRunner<Tuple<Ts...> >* callback, Args&&... args) {
  static_assert(sizeof...(Ts) == sizeof...(Args), "wrong number of callback arguments");
  return new CallbackTask<CallbackRunner<Tuple<Ts...> >, std::decay_t<Ts>...>(
      callback, std::forward<Args>(args)...);
}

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

  // Runs |callback| with |args| on the asking loop. Takes the callback in
  // every case; false when it was destroyed unrun (loop ended or none).
  template <class... Ts, class... Args>
  bool Answer(const tracked_objects::Location& from_here, CallbackRunner<Tuple<Ts...> >* callback,
              Args&&... args) const {
    if (!callback) return false;
    return Post(from_here, NewCallbackTask(callback, std::forward<Args>(args)...));
  }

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
  bool Post(const tracked_objects::Location& from_here, base::OnceClosure closure) const {
    return Post(from_here, base::NewClosureTask(std::move(closure)));
  }
  // Takes |task| in every case.
  bool Post(const tracked_objects::Location& from_here, Task* task) const;

 private:
  scoped_refptr<base::MessageLoopProxy> proxy_;
};

#endif  // BASE_CALLER_LOOP_H_

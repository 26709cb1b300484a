#ifndef CORE_RUNTIME_HELD_CALLBACK_H_
#define CORE_RUNTIME_HELD_CALLBACK_H_

// A caller's answer kept by an operation that works on other threads.
//
// The operation is made on the asking thread, takes the caller's callback
// into a holder together with the asking loop (CallerLoop::Current()), does
// its work on the Worker (and wherever its requests answer) and answers
// through the holder when the result is ready:
//
//   typedef HeldCallback<void(scoped_refptr<Protobuf::CollectionList>)> HeldAlbums;
//   m_albums = HeldAlbums::Hold(std::move(callback));   // asking thread
//   ...
//   if (CHECKED(m_albums)) m_albums->Answer(FROM_HERE, m_loop, albums);   // Worker
//
// The holder is reference-counted and thread-safe: it may be carried and
// answered from any thread. Its callback is taken out once, by whoever comes
// first. Answer takes it and
//   - when the asker had a loop, answers through CallerLoop::Answer: the
//     callback runs once there, with copies of the arguments, and is
//     destroyed there; it is destroyed unrun when that loop has ended;
//   - when the asker had none, runs it at once, here, and destroys it;
//   - when there is nothing left to take (answered before), answers nothing
//     and reports a failed check at |from_here|.
// A callback never taken is destroyed with the holder, wherever its last
// reference goes: an operation that wants it destroyed on the asking loop
// posts its reference there.

#include <utility>

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/location.h"
#include "base/lock.h"
#include "base/logging.h"
#include "base/once_callback.h"
#include "base/ref_counted.h"

template <class Signature>
class HeldCallback;

template <class... Args>
class HeldCallback<void(Args...)>
    : public base::RefCountedThreadSafe<HeldCallback<void(Args...)> > {
 public:
  typedef base::OnceCallback<void(Args...)> Callback;

  explicit HeldCallback(Callback callback) : callback_(std::move(callback)) {}

  // A holder of |callback|; null when it is empty (nothing to answer).
  static scoped_refptr<HeldCallback> Hold(Callback callback) {
    if (!callback) return nullptr;
    return scoped_refptr<HeldCallback>(new HeldCallback(std::move(callback)));
  }

  // Whether the callback is still here (not taken yet).
  bool has_callback() const {
    base::AutoLock lock(lock_);
    return static_cast<bool>(callback_);
  }

  // Takes the callback out; empty when it was taken before.
  Callback Take() {
    base::AutoLock lock(lock_);
    Callback taken = std::move(callback_);
    callback_.Reset();
    return taken;
  }

  // Answers |values| once, as the header says. True when the callback was
  // here to take (also when the asking loop had ended and it was destroyed
  // unrun); false, with a failed check, when it was not.
  template <class... Values>
  bool Answer(const tracked_objects::Location& from_here, const CallerLoop& caller,
              Values&&... values) {
    Callback callback = Take();
    if (!callback) {
      logging::ReportCheckFailure(from_here.file_name(), from_here.line_number(),
                                  from_here.function_name(), "the held callback is still here");
      return false;
    }
    if (!caller) {
      std::move(callback).Run(std::forward<Values>(values)...);
      return true;
    }
    caller.Answer(from_here, std::move(callback), std::forward<Values>(values)...);
    return true;
  }

 private:
  friend class base::RefCountedThreadSafe<HeldCallback>;
  ~HeldCallback() = default;

  mutable base::Lock lock_;
  Callback callback_;

  DISALLOW_COPY_AND_ASSIGN(HeldCallback);
};

#endif  // CORE_RUNTIME_HELD_CALLBACK_H_

#ifndef CORE_CACHE_COLLECTION_PHOTO_UTIL_H_
#define CORE_CACHE_COLLECTION_PHOTO_UTIL_H_

// Small helpers shared by the collection and photo operations of the cache
// manager: carrying a caller's callback to the DB thread and answering on
// the caller's loop.

#include <memory>
#include <utility>

#include "base/location.h"
#include "base/message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/ref_counted.h"
#include "core/object_storage.h"

namespace cache {
namespace ops {

// Names an operation as the location of the tasks it posts.
#define CACHE_OP_LOCATION(name) ::tracked_objects::Location(name, __FILE__, __LINE__)

// The loop of the calling thread, through a handle that refuses posts once
// the loop has ended. Null when the thread runs no loop.
inline scoped_refptr<base::MessageLoopProxy> CurrentReplyLoop() {
  MessageLoop* loop = MessageLoop::current();
  return loop ? loop->message_loop_proxy() : scoped_refptr<base::MessageLoopProxy>();
}

// Owns a callback on its way to the DB thread: the body takes it; when the
// body never runs (DB thread gone, manager deleted), the callback is deleted
// with the last copy of the posted task.
template <class CB>
class CallbackCarrier {
 public:
  explicit CallbackCarrier(CB* callback) : callback_(callback) {}
  ~CallbackCarrier() { delete callback_; }
  CB* Take() {
    CB* callback = callback_;
    callback_ = nullptr;
    return callback;
  }

 private:
  CB* callback_;
  CallbackCarrier(const CallbackCarrier&) = delete;
  CallbackCarrier& operator=(const CallbackCarrier&) = delete;
};

template <class CB>
std::shared_ptr<CallbackCarrier<CB> > Carry(CB* callback) {
  return std::make_shared<CallbackCarrier<CB> >(callback);
}

// Runs |callback| once with |args| on |loop| and deletes it there; when the
// loop has ended the callback is deleted unrun. A null callback answers
// nothing.
template <class CB, class... Args>
void PostAnswer(const scoped_refptr<base::MessageLoopProxy>& loop,
                const tracked_objects::Location& from_here, CB* callback, Args&&... args) {
  if (!callback) return;
  if (!loop) {
    delete callback;
    return;
  }
  loop->PostTask(from_here, NewCallbackTask(callback, std::forward<Args>(args)...));
}

}  // namespace ops
}  // namespace cache

#endif  // CORE_CACHE_COLLECTION_PHOTO_UTIL_H_

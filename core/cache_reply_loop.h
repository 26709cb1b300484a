#ifndef CORE_CACHE_REPLY_LOOP_H_
#define CORE_CACHE_REPLY_LOOP_H_

// Shared by the cache manager's operation files: how a public operation
// carries its caller's loop and callback to the DB thread and how a body
// answers there.

#include <memory>
#include <utility>

#include "base/location.h"
#include "base/message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/task.h"
#include "core/CacheManager.h"
#include "core/object_storage.h"

// The posting location of a public operation: "cache::CacheManager::" and its name.
#define CACHE_OPERATION_LOCATION(name) \
  ::tracked_objects::Location("cache::CacheManager::" name, __FILE__, __LINE__)

namespace cache {

// The loop a query answers on. Held through its proxy, so an answer to a
// loop that has ended is deleted (with its callback) instead of posted.
struct CacheManager::ReplyLoop {
  scoped_refptr<base::MessageLoopProxy> proxy;

  // The calling thread's loop (none when the thread runs no loop).
  static ReplyLoop Current() {
    ReplyLoop reply;
    if (MessageLoop* loop = MessageLoop::current()) reply.proxy = loop->message_loop_proxy();
    return reply;
  }
  bool valid() const { return proxy.get() != nullptr; }

  // Posts an answer; takes |task| in every case.
  void Answer(const tracked_objects::Location& from_here, Task* task) const {
    if (!task) return;
    if (!proxy) {
      delete task;
      return;
    }
    proxy->PostTask(from_here, task);  // Deletes the task when the loop is gone.
  }
};

namespace internal {

// Owns a caller's callback until a body takes it; a body that never runs
// (DB thread gone, manager deleted) deletes it with the holder.
template <class Callback>
class CallbackHolder {
 public:
  explicit CallbackHolder(Callback* callback)
      : callback_(new std::unique_ptr<Callback>(callback)) {}
  Callback* Take() const { return callback_->release(); }

 private:
  std::shared_ptr<std::unique_ptr<Callback> > callback_;
};

// An answer of (task list) or (task list, true), whichever the callback takes.
template <class... Ts>
CancelableTask* NewTaskListAnswer(CallbackRunner<Tuple<Ts...> >* callback,
                                  const scoped_refptr<Protobuf::TaskList>& list) {
  if constexpr (sizeof...(Ts) == 2) {
    return NewCallbackTask(callback, list, true);
  } else {
    return NewCallbackTask(callback, list);
  }
}

}  // namespace internal

}  // namespace cache

#endif  // CORE_CACHE_REPLY_LOOP_H_

#ifndef CORE_DELIVER_TO_CALLER_H_
#define CORE_DELIVER_TO_CALLER_H_

#include <utility>

#include "base/location.h"
#include "base/logging.h"
#include "base/message_loop_proxy.h"
#include "base/ref_counted.h"
#include "core/object_storage.h"

// Hands an operation's result to the caller's callback, held in |*holder|
// as a CallbackType: posted to |loop| when there is one (the task owns the
// callback from then on and the holder is dropped), else run here. False,
// with |check| logged when given, when the holder has no such callback.
template <class CallbackType, class... Args>
bool DeliverToCaller(scoped_refptr<ObjectStorage>* holder,
                     const scoped_refptr<base::MessageLoopProxy>& loop, const char* check,
                     Args&&... args) {
  CallbackType* callback = nullptr;
  if (!*holder || !(*holder)->QueryObject(&callback)) {
    if (check) LOG(ERROR) << check;
    return false;
  }
  if (loop) {
    loop->PostTask(FROM_HERE, NewCallbackTask(callback, std::forward<Args>(args)...));
    (*holder)->Detach();
    *holder = nullptr;
  } else {
    callback->Run(args...);
  }
  return true;
}

#endif  // CORE_DELIVER_TO_CALLER_H_

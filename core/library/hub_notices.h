#ifndef CORE_LIBRARY_HUB_NOTICES_H_
#define CORE_LIBRARY_HUB_NOTICES_H_

#include <tuple>
#include <type_traits>
#include <utility>

#include "base/location.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"

namespace Brindle {

// Posts |method| of |hub| with copies of |args| to thread 0, where every
// notice is raised (a post after the UI loop has ended reaches nobody). The
// hub an operation is built with lives for the process: it outlives the
// post.
template <class Method, class... Args>
bool PostNotice(EventNotification* hub, const tracked_objects::Location& from_here, Method method,
                Args&&... args) {
  return BrindleThread::PostTask(
      BrindleThread::UI, from_here,
      [hub, method,
       stored = std::tuple<std::decay_t<Args>...>(std::forward<Args>(args)...)]() mutable {
        std::apply([&](auto&... xs) { (hub->*method)(xs...); }, stored);
      });
}

}  // namespace Brindle

#endif  // CORE_LIBRARY_HUB_NOTICES_H_

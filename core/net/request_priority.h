#ifndef CORE_NET_REQUEST_PRIORITY_H_
#define CORE_NET_REQUEST_PRIORITY_H_

namespace net {

// Request priority: 0 is served first. When more requests wait than there
// are connections, the waiting request of highest priority starts next.
enum RequestPriority {
  HIGHEST = 0,
  MEDIUM = 1,
  LOW = 2,
  LOWEST = 3,
  IDLE = 4,
  NUM_PRIORITIES = 5,
};

}  // namespace net

#endif  // CORE_NET_REQUEST_PRIORITY_H_

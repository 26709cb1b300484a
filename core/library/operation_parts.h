#ifndef CORE_LIBRARY_OPERATION_PARTS_H_
#define CORE_LIBRARY_OPERATION_PARTS_H_

class WSWrapper;
namespace cache {
class CacheManager;
}

namespace Brindle {

class EventNotification;

// What every operation of the library is built with, handed on by the
// photo provider from its own: the signed-in user's cache, the transport
// and the event hub. Each outlives the operations (PhotoProvider::Parts says
// how long each lives).
struct OperationParts {
  cache::CacheManager* cache = nullptr;
  WSWrapper* transport = nullptr;
  EventNotification* hub = nullptr;
};

}  // namespace Brindle

#endif  // CORE_LIBRARY_OPERATION_PARTS_H_

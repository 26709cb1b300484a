#ifndef CORE_RUNTIME_WAIT_REASON_H_
#define CORE_RUNTIME_WAIT_REASON_H_

namespace Brindle {

// What work that waits to talk to the service again waits for: the screens
// name it ("the network" or "the service"), never guess it.
enum class WaitReason {
  kNone,           // nothing waits
  kNetwork,        // the service is not reached: the network is cut
  kServiceErrors,  // the service is reached but answers errors (5xx, a reset,
                   // a reply that makes no sense) to what waits
};

// The work that tells what it waits for.
enum class WaitingWork {
  kSync,
  kUploads,
  kExports,
};

}  // namespace Brindle

#endif  // CORE_RUNTIME_WAIT_REASON_H_

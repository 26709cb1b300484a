#ifndef CORE_LIBRARY_WAITING_LOOK_UPS_H_
#define CORE_LIBRARY_WAITING_LOOK_UPS_H_

#include <map>
#include <memory>

#include "base/basictypes.h"
#include "base/location.h"
#include "base/once_closure.h"
#include "core/net/network_retry.h"

namespace Brindle {

// The look-ups of requests whose reply was lost, while they wait to be
// asked again. Worker thread only; the photo provider keeps one for the data
// layer's life.
//
// A request not safe to repeat (an album's create, a contact's add) that
// may have taken effect is looked up at the service before its sender hears
// anything. Every look-up follows one rule:
// - Only a definite answer decides: the item found is the success the
//   request was; not found, the request failed. It is never sent again.
// - A look-up that fails for the network's or the service's trouble (a cut,
//   resets, 5xx, a reply that makes no sense) decides nothing: it is asked
//   again after growing pauses and at once at the service's return
//   (NetworkRetry), however long the trouble lasts, and uses no try. A
//   look-up the service refuses is asked again kRefusedTries times at most,
//   then the request failed.
// - A waiting look-up holds its operation here, and nothing else does: what
//   still waits when the data layer stops (a log-out, the program's end)
//   goes with the provider, its retry unrun and its caller unanswered.
class WaitingLookUps {
 public:
  // Refusals of one look-up asked again before the request counts as failed.
  static constexpr int kRefusedTries = 3;

  WaitingLookUps();
  ~WaitingLookUps();

  // The look-up of |key| (its operation) failed as |kind| says. Answers
  // true when it waits: |again| (holding the operation) runs once its pause
  // is over or the service is back. False when nothing is worth another
  // try (no failure, or refused too often): |again| is dropped, the look-up
  // waits no more, and the caller decides.
  bool AskAgain(const tracked_objects::Location& from_here, const void* key, FailureKind kind,
                base::OnceClosure again);
  // The look-up of |key| got its answer: it waits no more.
  void Answered(const void* key);

  // Look-ups between their first failure and their answer.
  size_t size() const { return m_retries.size(); }
  // Of those, the ones waiting for their next try now.
  size_t waiting() const;

 private:
  std::map<const void*, std::unique_ptr<NetworkRetry>> m_retries;

  DISALLOW_COPY_AND_ASSIGN(WaitingLookUps);
};

}  // namespace Brindle

#endif  // CORE_LIBRARY_WAITING_LOOK_UPS_H_

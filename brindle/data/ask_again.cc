/*
 * Decides when something that failed is asked for again. Failed picks an event from the layer's
 * condition and the tries used, takes the new state from the table in Next and books the pauses,
 * and for an outage also the layer's answer. Those come back through OnEvent, which consults the
 * same table and runs the stored ask when the step says so. Bookings are not cancelled: each
 * carries the generation it was made under, and OnEvent ignores it once that number has moved on.
 */
#include "brindle/data/ask_again.h"

#include <algorithm>
#include <utility>

#include "base/logging.h"
#include "brindle/data/data_layer.h"

// static
AskAgain::Step AskAgain::Next(State state, Event event) {
  switch (event) {
    case Event::kFailedWithTryLeft: return {State::kPausing, false};
    case Event::kFailedLastTry: return {State::kSpent, false};
    case Event::kFailedOffline: return {State::kPausingForNetwork, false};
    case Event::kPauseOver:
      if (state == State::kPausing) return {State::kIdle, true};
      if (state == State::kPausingForNetwork) return {State::kAwaitingNetwork, false};
      break;
    case Event::kNetworkBack:
      // The service is back before the first pause ended: kPausing lets the pending kPauseOver
      // send the ask, so the first pause is still kept.
      if (state == State::kPausingForNetwork) return {State::kPausing, false};
      if (state == State::kAwaitingNetwork) return {State::kIdle, true};
      break;
    case Event::kWaitOver:
      if (state == State::kPausing || state == State::kPausingForNetwork ||
          state == State::kAwaitingNetwork)
        return {State::kIdle, true};
      break;
  }
  // An event that no longer fits changes nothing, such as kWaitOver arriving after kNetworkBack
  // has already sent the ask.
  return {state, false};
}

namespace {

base::BackoffPolicy OfflinePolicy(base::BackoffPolicy policy) {
  // Raises the cap but never lowers it: 10000 becomes 60000, while 120000 stays.
  policy.max_delay_ms = std::max(policy.max_delay_ms, AskAgain::kMaxOfflinePauseMs);
  return policy;
}

}  // namespace

AskAgain::AskAgain(const base::BackoffPolicy& policy, int tries)
    : tries_(tries),
      answered_(policy),
      offline_(OfflinePolicy(policy)),
      first_pause_ms_(policy.initial_delay_ms) {}

AskAgain::~AskAgain() {}

AskAgain::State AskAgain::Failed(const tracked_objects::Location& from_here, DataLayer* layer,
                                 base::OnceClosure ask) {
  // The service's own errors are waited out like a cut network.
  const bool offline =
      layer && (layer->NetworkDown() || layer->ServiceTrouble() != Brindle::WaitReason::kNone);
  Event event = Event::kFailedOffline;
  // The count is read before NextDelayMs below: with tries_ at 3, counts 0, 1 and 2 pause again
  // and 3 gives kSpent.
  if (!offline)
    event = answered_.failures() < tries_ ? Event::kFailedWithTryLeft : Event::kFailedLastTry;
  state_ = Next(state_, event).next;
  ++generation_;
  ask_ = base::OnceClosure();
  if (state_ == State::kSpent) return state_;
  ask_ = std::move(ask);
  const uint64 generation = generation_;
  base::WeakPtr<AskAgain> weak = weak_factory_.GetWeakPtr();
  auto after = [&](Event event, int64 pause_ms) {
    if (!base::RetryClock::PostAfter(
            from_here, base::BindWeak(weak, &AskAgain::OnEvent, generation, event), pause_ms)) {
      LOG(WARNING) << "No loop to ask again on, from " << from_here.ToString();
    }
  };
  if (!offline) {
    after(Event::kPauseOver, answered_.NextDelayMs());
    return state_;
  }
  after(Event::kPauseOver, first_pause_ms_);
  // Booked beside the first pause, so an ask still goes out if the layer never reports an answer.
  after(Event::kWaitOver, offline_.NextDelayMs());
  layer->WaitForServiceAnswer(
      base::BindWeak(weak, &AskAgain::OnEvent, generation, Event::kNetworkBack));
  return state_;
}

void AskAgain::Reset() {
  state_ = State::kIdle;
  answered_.Reset();
  offline_.Reset();
  ++generation_;
  ask_ = base::OnceClosure();
}

bool AskAgain::waiting() const {
  return state_ == State::kPausing || state_ == State::kPausingForNetwork ||
         state_ == State::kAwaitingNetwork;
}

void AskAgain::OnEvent(uint64 generation, Event event) {
  if (generation != generation_) return;
  const Step step = Next(state_, event);
  state_ = step.next;
  if (!step.ask) return;
  // The ask may fail at once and wait again, or end the owner.
  base::OnceClosure ask = std::move(ask_);
  // Running the local closure leaves ask_ free for a nested Failed; no member may be touched
  // afterwards, as this object may be gone.
  if (ask) std::move(ask).Run();
}

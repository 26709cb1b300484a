#ifndef BRINDLE_DATA_ASK_AGAIN_H_
#define BRINDLE_DATA_ASK_AGAIN_H_

// When to ask the service again for what a screen shows and could not have
// (a thumbnail, an album's cover, the large picture, an avatar, the
// profile):
// - a failure while the service answers well counts a try and asks again
//   after a growing pause, until the tries are spent (the service will not
//   give it: asked no more until Reset);
// - a failure in an outage, with the network down or while the service
//   answers errors of its own (DataLayer::ServiceTrouble), counts no try:
//   it asks again as soon as the service answers well again (the data
//   layer's next good answer), but never before the first pause after the
//   failure is over, and at the latest when its own pause is over: these
//   grow up to a minute (kMaxOfflinePauseMs), so that what failed in an
//   outage of any length comes back by itself at once when the service
//   answers again, and also when nothing else asks the service meanwhile
//   or the "outage" was one request that broke off.
//
//   AskAgain again_{ThumbnailPolicy(), 3};
//
//   void View::OnFailed() {
//     if (again_.Failed(FROM_HERE, layer,
//                       base::BindWeak(weak_factory_.GetWeakPtr(), &View::Ask)) ==
//         AskAgain::State::kSpent)
//       ShowFailure();
//   }
//   void View::OnArrived() { again_.Reset(); }
//
// Pauses go through base::RetryClock (tests move a ManualRetryClock) and the
// outage's end through DataLayer::WaitForServiceAnswer, both on the calling
// thread's loop. One owner on one thread.

#include <map>
#include <memory>
#include <utility>

#include "base/basictypes.h"
#include "base/location.h"
#include "base/once_closure.h"
#include "base/retry_backoff.h"
#include "base/weak_ptr.h"

class DataLayer;

class AskAgain {
 public:
  enum class State {
    // Nothing failed since the last Reset, or the ask went out again.
    kIdle,
    // Failed while the service answered: asks again when the pause is over.
    kPausing,
    // Failed in an outage (the network down, or the service answering
    // errors): the first pause runs; asks again when it is over and the
    // service answers well again, or when the longer pause is over.
    kPausingForNetwork,
    // The first pause is over: asks again at the service's next answer, or
    // when the longer pause is over.
    kAwaitingNetwork,
    // The service kept failing it: asks no more until Reset.
    kSpent,
  };
  enum class Event {
    // A failure while the service answers well, with a try left or without.
    kFailedWithTryLeft,
    kFailedLastTry,
    // A failure in an outage: the network down or the service failing.
    kFailedOffline,
    // The first pause after a failure is over.
    kPauseOver,
    kNetworkBack,
    // The longer pause after a failure with the network down is over.
    kWaitOver,
  };
  struct Step {
    State next;
    // Ask again now.
    bool ask;
  };
  // The one table of the transitions.
  static Step Next(State state, Event event);

  // The longest pause between the asks of something that failed with the
  // network down.
  static constexpr int64 kMaxOfflinePauseMs = 60 * 1000;

  // |tries|: how many times a failure the service answered is asked again.
  AskAgain(const base::BackoffPolicy& policy, int tries);
  ~AskAgain();

  // What was asked failed. |layer| says whether the network is down or the
  // service failing, and when either is over (null: the service counts as
  // answering well). |ask| runs once, on this thread's loop, when it is time
  // to ask again; a later Failed, a Reset or the destruction drops it
  // unrun. Answers the state now.
  State Failed(const tracked_objects::Location& from_here, DataLayer* layer, base::OnceClosure ask);
  // It came (or is wanted afresh): the tries and pauses start again and a
  // waiting ask goes.
  void Reset();

  State state() const { return state_; }
  // Whether an ask is due later (a pause or the network awaited).
  bool waiting() const;
  // Failures counted while the service answered, since the last Reset.
  int failures() const { return answered_.failures(); }

 private:
  void OnEvent(uint64 generation, Event event);

  const int tries_;
  State state_ = State::kIdle;
  // The pauses after failures the service answered, and the longer ones
  // after those of the network; each grows on its own.
  base::RetryBackoff answered_;
  base::RetryBackoff offline_;
  // The first pause after a failure with the network down.
  const int64 first_pause_ms_;
  // Counts Failed and Reset calls: the pause and the network's return of an
  // earlier failure find another number and do nothing.
  uint64 generation_ = 0;
  base::OnceClosure ask_;

  base::WeakPtrFactory<AskAgain> weak_factory_{this};

  DISALLOW_COPY_AND_ASSIGN(AskAgain);
};

// One AskAgain per key (a photo, an album, a user), made at the key's first
// failure and let go of when it came or is no longer wanted.
template <class Key>
class AskAgainMap {
 public:
  AskAgainMap(const base::BackoffPolicy& policy, int tries) : policy_(policy), tries_(tries) {}

  // AskAgain::Failed for |key|.
  AskAgain::State Failed(const tracked_objects::Location& from_here, const Key& key,
                         DataLayer* layer, base::OnceClosure ask) {
    std::unique_ptr<AskAgain>& again = map_[key];
    if (!again) again = std::make_unique<AskAgain>(policy_, tries_);
    return again->Failed(from_here, layer, std::move(ask));
  }
  // |key| came or is not wanted any more: its tries start again.
  void Erase(const Key& key) { map_.erase(key); }
  // Lets go of every key |drop| answers true for.
  template <class Predicate>
  void EraseIf(Predicate drop) {
    for (auto it = map_.begin(); it != map_.end();) {
      if (drop(it->first))
        it = map_.erase(it);
      else
        ++it;
    }
  }
  void Clear() { map_.clear(); }
  // Null while |key| has not failed since it was let go of.
  const AskAgain* Find(const Key& key) const {
    auto found = map_.find(key);
    return found == map_.end() ? nullptr : found->second.get();
  }

 private:
  const base::BackoffPolicy policy_;
  const int tries_;
  std::map<Key, std::unique_ptr<AskAgain>> map_;

  DISALLOW_COPY_AND_ASSIGN(AskAgainMap);
};

#endif  // BRINDLE_DATA_ASK_AGAIN_H_

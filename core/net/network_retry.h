#ifndef CORE_NET_NETWORK_RETRY_H_
#define CORE_NET_NETWORK_RETRY_H_

// Work that failed for a passing reason (the network was down, the service
// answered "busy") tries again after a growing pause; when it failed at the
// network level it also tries again at once when the network comes back.
//
//   NetworkRetry retry_;                       // the owner's thread only
//
//   void Job::OnFailed(const ReplyCollector& reply) {
//     if (retry_.tries() >= kMaxTries) return ShowError();
//     retry_.ScheduleThroughOutage(FROM_HERE, [this] { Send(); },
//                                  FailedAtNetworkLevel(reply));
//   }
//   void Job::OnSucceeded() { retry_.Reset(); }
//   void Job::Stop() { retry_.Cancel(); }
//
// Whether the network is back is the service's to say: a request that
// breaks off leaves it in doubt, and while anything waits on the network a
// light probe of the service (every kProbeIntervalMs, on the data layer's
// Worker) tells a cut network (no answer) from a request of its own that
// breaks off while the service answers others. Only the first answer after
// the service was found unreachable is the network's return; answers while
// it is reachable never bring a retry sooner than its pause, so work whose
// own requests keep failing spends its tries at the pace of its pauses.
//
// The pauses go through base::RetryClock, so tests move time with a
// base::ManualRetryClock. A waiting retry runs on the loop of the thread that
// scheduled it, at most once, and never after Cancel, a later Schedule or the
// NetworkRetry's destruction: a closure may therefore use its owner by plain
// pointer as long as the owner is destroyed on its own thread (or after its
// loop has stopped).

#include <functional>
#include <memory>

#include "base/basictypes.h"
#include "base/location.h"
#include "base/once_callback.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/retry_backoff.h"

namespace net {
class URLRequestStatus;
}

namespace Transfer {
class WSClient;
}

namespace Brindle {

class ReplyCollector;

// The outcomes of the requests, as the service answered them or not. Any
// thread.
class ServiceAnswers {
 public:
  // The pause between two probes while the service is not known to answer:
  // work waiting on the network resumes within about this long of its
  // return, whatever else is asked meanwhile.
  static constexpr int64 kProbeIntervalMs = 3000;
  // Makes the probe's request (a light one, answered without a body).
  using ProbeMaker = std::function<scoped_refptr<Transfer::WSClient>()>;

  // A request ended with HTTP status |status_code| (0: no response head)
  // and transfer status |status|. A cancelled request tells nothing; a
  // response of a status below 500 over a transfer that ended well is an
  // answer, and wakes everything waiting for one; a transfer that broke off
  // or never started marks the network down until the next answer, and
  // leaves the service's reach in doubt until the probe has asked.
  static void NoteRequestEnded(int status_code, const net::URLRequestStatus& status);
  // Whether the last request that ended (not cancelled) found the network
  // down.
  static bool NetworkDown();
  // Whether the last answer of the service was an error of its own (a
  // status of 500 or above) and no answer below 500 came since: what failed
  // meanwhile failed for the service, and its next good answer (WaitForAnswer)
  // ends that.
  static bool ServiceFailing();
  // How many answers the service has given so far: work that failed can
  // tell whether the service answered others meanwhile.
  static uint64 AnswerCount();
  // Whether the service was found unreachable: the probe got no answer
  // after requests broke off, and nothing was answered since. Without a
  // probe, a request that broke off is taken as the network cut.
  static bool ServiceUnreachable();
  // Runs |wake| on the calling thread's loop at the next answer (dropped
  // unrun when the loop has ended by then); within about kProbeIntervalMs
  // of the network's return, also when nothing else asks. False (and |wake|
  // dropped) when the thread runs no loop.
  static bool WaitForAnswer(const tracked_objects::Location& from_here, base::OnceClosure wake);
  // Runs |wake| on the calling thread's loop at the network's return: the
  // first answer after the service was found unreachable. Dropped unrun
  // when the loop has ended, or once |alive| has expired. False (and |wake|
  // dropped) when the thread runs no loop.
  static bool WaitForReturn(const tracked_objects::Location& from_here, base::OnceClosure wake,
                            std::weak_ptr<const void> alive);

  // The data layer's start, on the loop the probes run on (the Worker):
  // while anything waits on the network and the service is not known to
  // answer, |make|'s request asks it every kProbeIntervalMs; one that gets
  // no answer within that pause is called off and counts as none.
  static void StartProbing(ProbeMaker make);
  // The data layer's end, on any thread but the probes' (which it waits
  // for): no probe runs any more.
  static void StopProbing();
  // Whether probes may be sent.
  static bool Probing();
  // Whether the next probe waits its pause, none being on its way (the
  // moment a test may move its clock to the next probe).
  static bool NextProbeWaits();
  // Whether a probe is on its way: moving a test's clock past its pause now
  // would call it off as hung although it is being answered.
  static bool ProbeOnItsWay();

  // Tests: forgets the state and every waiting closure (probing stays as
  // the data layer set it).
  static void ResetForTesting();
};

// Whether |reply| failed at the network level: its transfer broke off, timed
// out or never started (a cancelled request did not fail).
bool FailedAtNetworkLevel(const ReplyCollector& reply);
// Whether |reply| failed for a passing reason worth another try: at the
// network level, or the service answered that it is busy or a gateway before
// it could not reach it (408, 429, 502, 503, 504).
bool FailedForAPassingReason(const ReplyCollector& reply);

// One owner's retries: a growing pause between failures, one retry waiting at
// a time. Not thread-safe: one owner on one thread.
class NetworkRetry {
 public:
  NetworkRetry();
  explicit NetworkRetry(const base::BackoffPolicy& policy);
  ~NetworkRetry();

  // Counts a failure and runs |retry| after the next pause of the backoff,
  // or, with |wake_on_answer|, sooner when the network comes back (the first
  // answer of the service after it was found unreachable). Replaces a retry
  // still waiting. Answers the pause.
  int64 Schedule(const tracked_objects::Location& from_here, base::OnceClosure retry,
                 bool wake_on_answer);
  // A failure of work that talks to the service: |at_network_level|, its
  // transfer broke off or never started; otherwise the service answered
  // that it is busy. Runs |retry| after the next pause, like Schedule, but
  // an outage uses up nothing: while the service is found unreachable the
  // retry does not run at its time; it runs at once when the network comes
  // back, and a failure that fell in the outage is no try (tries()). An
  // answer to another request while the service is reachable never brings
  // it sooner than its pause. Answers the pause.
  int64 ScheduleThroughOutage(const tracked_objects::Location& from_here, base::OnceClosure retry,
                              bool at_network_level);
  // Drops a waiting retry unrun; the count of failures stays.
  void Cancel();
  // A success: the count of failures starts again (a waiting retry stays).
  void Reset() {
    backoff_.Reset();
    tries_ = 0;
  }

  // A retry is waiting.
  bool waiting() const { return pending_ != nullptr; }
  // Failures counted since the last Reset.
  int failures() const { return backoff_.failures(); }
  // Of those, the ones that fell while the service answered (a failure
  // while it was found unreachable is forgiven when the network returns).
  int tries() const { return tries_; }

 private:
  struct Pending;
  enum Wake { kTime, kReturn };
  int64 Arm(const tracked_objects::Location& from_here, base::OnceClosure retry, bool on_return,
            bool hold_while_unreachable);
  // Runs the waiting retry of |pending| (woken by |wake|), when it is still
  // the one waiting and may run now.
  static void Fire(const std::weak_ptr<Pending>& pending, Wake wake);

  base::RetryBackoff backoff_;
  int tries_ = 0;
  std::shared_ptr<Pending> pending_;

  DISALLOW_COPY_AND_ASSIGN(NetworkRetry);
};

}  // namespace Brindle

#endif  // CORE_NET_NETWORK_RETRY_H_

#ifndef CORE_NET_NETWORK_RETRY_H_
#define CORE_NET_NETWORK_RETRY_H_

// Work that failed for a passing reason (the network was down, the service
// answered errors) tries again after a growing pause, and at once when the
// service answers well again; it is waited out however long it lasts. Only
// an answer that refuses the request itself spends one of a few tries.
//
//   NetworkRetry retry_;                       // the owner's thread only
//
//   void Job::OnFailed(const ReplyCollector& reply) {
//     const FailureKind kind = KindOfFailure(reply);
//     if (kind == FailureKind::kRefused && retry_.tries() >= kMaxTries)
//       return ShowError();
//     retry_.ScheduleThroughTrouble(FROM_HERE, [this] { Send(); }, kind);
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
// A service that answers errors (5xx) is waited out like a cut network: the
// error puts its reach in doubt as a broken-off request does, a probe that
// gets an error too finds it unreachable (for its errors), and its first
// well-answered request or probe wakes every wait. Work whose own requests
// keep meeting errors while the service answers the probe tries again at
// pauses that grow only to kTroubleMaxPauseMs, so that it goes on within a
// few seconds of the errors' end.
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
#include "base/repeating_callback.h"
#include "base/retry_backoff.h"
#include "core/runtime/wait_reason.h"

namespace net {
class URLRequestStatus;
}

namespace Transfer {
class WSClient;
}

namespace Brindle {

class ReplyCollector;

// How a request failed, for what comes next.
enum class FailureKind {
  kNone,           // it went through, or was cancelled
  kNetwork,        // its transfer broke off, timed out or never started
  kServiceErrors,  // the service answered with an error of its own (5xx), or
                   // that it is busy (408, 429); also a reply that makes no
                   // sense, which only its reader can tell
  kRefused,        // the service refused the request itself (any other
                   // status that is no success)
};

// Whether a failure of |kind| passes by itself: it is waited out, however
// long it lasts, and spends no try.
inline bool FailurePasses(FailureKind kind) {
  return kind == FailureKind::kNetwork || kind == FailureKind::kServiceErrors;
}

// The outcomes of the requests, as the service answered them or not. Any
// thread.
//
// The rule: this is the one state of the process that is not a part of the
// data layer's owner. It says what the one network (the network thread, its
// connections, core/net/io_thread.h) and the one service found, so there is
// one for the process, as there is one network thread: every request notes
// its end here (ReplyCollector, the runs and jobs that judge a reply), and
// what waits on the service reads it (NetworkRetry, the export job, the
// GUI's data layer); its return wakes the curl pumps
// (net::CurlMessagePump::ServiceReturned). It holds no manager and no user's
// data: a log-out does not reset it (the service's reach stays what it was),
// and only the data layer's start and end change whether it probes
// (StartProbing, StopProbing). Tests forget it between cases
// (ResetForTesting, the UI loop fixture's SetUp and TearDown).
class ServiceAnswers {
 public:
  // The pause between two probes while the service is not known to answer:
  // work waiting on the network resumes within about this long of its
  // return, whatever else is asked meanwhile.
  static constexpr int64 kProbeIntervalMs = 3000;
  // Makes the probe's request (a light one, answered without a body).
  using ProbeMaker = std::function<scoped_refptr<Transfer::WSClient>()>;

  // A request ended with HTTP status |status_code| (0: no response head)
  // and transfer status |status|; |refusal|: its body carries one of the
  // service's own codes of refusal (RefusalCode). A cancelled request tells
  // nothing; a response of a status below 500 over a transfer that ended
  // well is an answer, and wakes everything waiting for one, and so is an
  // error status that carries a refusal (the service's word on that one
  // request); a transfer that broke off or never started marks the network
  // down until the next answer, and leaves the service's reach in doubt
  // until the probe has asked; any other error answer (5xx) leaves it in
  // doubt the same way, for the service's errors. The service's return
  // (the first answer after it was found unreachable) also has every
  // network thread send again the requests that wait on dead connections
  // (net::CurlMessagePump::ServiceReturned); a reply lost so
  // (net::ERR_REPLY_LOST) tells nothing of the service.
  static void NoteRequestEnded(int status_code, const net::URLRequestStatus& status,
                               bool refusal = false);
  // A request that ended well brought a reply that makes no sense (not the
  // message asked for): the service answers errors, as with a 5xx.
  static void NoteOddReply();
  // Whether the last request that ended (not cancelled) found the network
  // down.
  static bool NetworkDown();
  // How many answers the service has given so far: work that failed can
  // tell whether the service answered others meanwhile.
  static uint64 AnswerCount();
  // Whether the service was found unreachable: the probe got no answer
  // after requests broke off, and nothing was answered since. Without a
  // probe, a request that broke off is taken as the network cut.
  static bool ServiceUnreachable();
  // What the service's state says work waiting on it waits for: kNetwork
  // while it is found unreachable for want of any answer (or a request broke
  // off since the last answer), kServiceErrors while it answers errors (the
  // probe got one, or an error answer came since the last good one),
  // kNone while it answers well.
  static WaitReason Trouble();
  // What a wait after a failure of |kind| waits for: the service's trouble
  // when it has one, else the failure's own (a request of its own that
  // breaks off or meets errors while the service answers others: the
  // service's errors); a refusal waits for the service. kNone for kNone.
  static WaitReason ReasonFor(FailureKind kind);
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
  // Runs |wake| on the calling thread's loop once Trouble() is other than
  // |known| (at once when it already is): the probe's verdict, an answer or
  // a failure changed what the service's state says. Dropped unrun when the
  // loop has ended, or once |alive| has expired; it never brings a probe.
  // False (and |wake| dropped) when the thread runs no loop.
  static bool WaitForTroubleOtherThan(const tracked_objects::Location& from_here, WaitReason known,
                                      base::OnceClosure wake, std::weak_ptr<const void> alive);

  // The data layer's start, on the loop the probes run on (the Worker):
  // while anything waits on the network and the service is not known to
  // answer, |make|'s request asks it every kProbeIntervalMs; one that gets
  // no answer within that pause is called off and counts as none; one
  // answered by a web page something between put in the service's place
  // (ReplyCollector::ExpectServiceAnswer) tells of the service's errors. The
  // request is a net::PROBE_TRANSFER, whose short deadline ends it in every
  // state, the service in doubt included (a network that drops what is
  // sent would otherwise hold it to the stall limit).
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
// network level, or the service answered an error of its own (5xx) or that
// it is busy (408, 429).
bool FailedForAPassingReason(const ReplyCollector& reply);
// How |reply| failed (kNone when it succeeded or was cancelled). An error
// status whose body carries one of the service's codes of refusal is
// kRefused: the service answered, and refused the request.
FailureKind KindOfFailure(const ReplyCollector& reply);

// The service's own code of refusal (a Protobuf::ReturnCode other than
// RESPONSE_OK, as decimal text, white space around it allowed) that the
// kept body of |reply|, answered with an error status, carries; 0 for none
// (a success, a broken transfer, a body that is no such code).
int RefusalCode(const ReplyCollector& reply);
// Whether |reply| refuses its request because the item it is about is no
// longer at the service: HTTP 404, or the code DESTINATION_NOT_EXISTING.
bool RefusedAsGone(const ReplyCollector& reply);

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
  // A failure of work that talks to the service, of |kind|. One that passes
  // (the network, the service's errors) is waited out and is no try: the
  // retry runs after the next pause (growing to kTroubleMaxPauseMs at most)
  // unless the service is found unreachable, and at once at the first
  // well-answered request or probe after that. A refusal is a try (tries())
  // and runs after the next pause of the backoff, woken by nothing. Answers
  // the pause.
  int64 ScheduleThroughTrouble(const tracked_objects::Location& from_here, base::OnceClosure retry,
                               FailureKind kind);
  // Drops a waiting retry unrun; the count of failures stays.
  void Cancel();
  // A success: the count of failures starts again (a waiting retry stays).
  void Reset() {
    backoff_.Reset();
    tries_ = 0;
  }

  // A retry is waiting.
  bool waiting() const { return pending_ != nullptr; }
  // What the waiting retry waits for (kNone when none waits): judged when it
  // is scheduled, and again whenever the service's state changes while it
  // waits (ServiceAnswers::Trouble).
  WaitReason reason() const { return waiting() ? reason_ : WaitReason::kNone; }
  // |tell| hears reason() each time it is judged anew while a retry waits,
  // on the thread that scheduled it: the owner tells the screens again. Not
  // at the scheduling itself, which the owner tells along with the wait.
  void set_reason_told(base::RepeatingCallback<void(WaitReason)> tell) {
    reason_told_ = std::move(tell);
  }

  // The longest pause between two tries of work whose own requests meet
  // errors while the service answers others: it goes on within about this
  // long of their end.
  static constexpr int64 kTroubleMaxPauseMs = 4000;
  // Failures counted since the last Reset.
  int failures() const { return backoff_.failures(); }
  // Of those, the ones that fell while the service answered (a failure
  // while it was found unreachable is forgiven when the network returns).
  int tries() const { return tries_; }

 private:
  struct Pending;
  enum Wake { kTime, kReturn };
  // Runs |retry| after |delay_ms|; |on_return|: also at the network's
  // return; |hold_while_unreachable|: not at its time while the service is
  // found unreachable; |counts_a_try|: the failure is a try.
  int64 Arm(const tracked_objects::Location& from_here, base::OnceClosure retry, bool on_return,
            bool hold_while_unreachable, bool counts_a_try, int64 delay_ms);
  // Runs the waiting retry of |pending| (woken by |wake|), when it is still
  // the one waiting and may run now.
  static void Fire(const std::weak_ptr<Pending>& pending, Wake wake);
  // Judges reason() for the waiting retry, and judges it again at the next
  // change of the service's state.
  void JudgeReason();
  // The service's state changed while |pending| waited: reason() is judged
  // anew, and told when it changed.
  static void Rejudge(const std::weak_ptr<Pending>& pending);

  base::RetryBackoff backoff_;
  int tries_ = 0;
  // The kind of the failure the waiting retry is for, and what it waits for.
  FailureKind kind_ = FailureKind::kNone;
  WaitReason reason_ = WaitReason::kNone;
  base::RepeatingCallback<void(WaitReason)> reason_told_;
  std::shared_ptr<Pending> pending_;

  DISALLOW_COPY_AND_ASSIGN(NetworkRetry);
};

}  // namespace Brindle

#endif  // CORE_NET_NETWORK_RETRY_H_

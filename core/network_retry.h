#ifndef CORE_NETWORK_RETRY_H_
#define CORE_NETWORK_RETRY_H_

// Work that failed for a passing reason (the network was down, the service
// answered "busy") tries again after a growing pause; when it failed at the
// network level it also tries again at once as soon as any other request
// gets an answer from the service: that answer says the network is back.
//
//   NetworkRetry retry_;                       // the owner's thread only
//
//   void Job::OnFailed(const ReplyCollector& reply) {
//     if (retry_.failures() >= kMaxTries) return ShowError();
//     retry_.Schedule(FROM_HERE, [this] { Send(); }, FailedAtNetworkLevel(reply));
//   }
//   void Job::OnSucceeded() { retry_.Reset(); }
//   void Job::Stop() { retry_.Cancel(); }
//
// The pauses go through base::RetryClock, so tests move time with a
// base::ManualRetryClock. A waiting retry runs on the loop of the thread that
// scheduled it, at most once, and never after Cancel, a later Schedule or the
// NetworkRetry's destruction: a closure may therefore use its owner by plain
// pointer as long as the owner is destroyed on its own thread (or after its
// loop has stopped).

#include <memory>

#include "base/basictypes.h"
#include "base/location.h"
#include "base/once_closure.h"
#include "base/retry_backoff.h"

namespace net {
class URLRequestStatus;
}

namespace Brindle {

class ReplyCollector;

// The outcomes of the requests, as the service answered them or not. Any
// thread.
class ServiceAnswers {
 public:
  // A request ended with HTTP status |status_code| (0: no response head)
  // and transfer status |status|. A cancelled request tells nothing; a
  // response of a status below 500 over a transfer that ended well is an
  // answer, and wakes everything waiting for one; a transfer that broke off
  // or never started marks the network down until the next answer.
  static void NoteRequestEnded(int status_code, const net::URLRequestStatus& status);
  // Whether the last request that ended (not cancelled) found the network
  // down.
  static bool NetworkDown();
  // How many answers the service has given so far: work that failed can
  // tell whether the service answered others meanwhile.
  static uint64 AnswerCount();
  // Runs |wake| on the calling thread's loop at the next answer (dropped
  // unrun when the loop has ended by then). False (and |wake| dropped) when
  // the thread runs no loop.
  static bool WaitForAnswer(const tracked_objects::Location& from_here, base::OnceClosure wake);
  // Tests: forgets the state and every waiting closure.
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
  // or, with |wake_on_answer|, sooner at the first answer of the service to
  // any request. Replaces a retry still waiting. Answers the pause.
  int64 Schedule(const tracked_objects::Location& from_here, base::OnceClosure retry,
                 bool wake_on_answer);
  // Drops a waiting retry unrun; the count of failures stays.
  void Cancel();
  // A success: the count of failures starts again (a waiting retry stays).
  void Reset() { backoff_.Reset(); }

  // A retry is waiting.
  bool waiting() const { return pending_ != nullptr; }
  // Failures counted since the last Reset.
  int failures() const { return backoff_.failures(); }

 private:
  struct Pending;
  // Runs the waiting retry of |pending|, when it is still the one waiting.
  static void Fire(const std::weak_ptr<Pending>& pending);

  base::RetryBackoff backoff_;
  std::shared_ptr<Pending> pending_;

  DISALLOW_COPY_AND_ASSIGN(NetworkRetry);
};

}  // namespace Brindle

#endif  // CORE_NETWORK_RETRY_H_

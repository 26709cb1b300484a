#include "core/net/network_retry.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <utility>
#include <vector>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "base/waitable_event.h"
#include "core/net/curl_message_pump.h"
#include "core/net/net_errors.h"
#include "core/net/reply_collector.h"
#include "core/net/url_request_status.h"
#include "core/net/ws_client.h"
#include "core/proto/Protobuf.pb.h"

namespace Brindle {

namespace {

// How far the service is known to answer.
enum class Reach {
  kReachable,    // the last word was an answer (or nothing is known)
  kInDoubt,      // a request broke off since; the probe has not told yet
  kUnreachable,  // the probe got no answer either (or, without a probe,
                 // a request broke off): the network is out, or the
                 // service answers errors
};

// Why the service's reach is in doubt or it is found unreachable.
enum class Cause {
  kNoAnswer,  // requests broke off or never started
  kErrors,    // the service answered errors (5xx, replies that make no sense)
};

// What wakes a waiter.
enum class Wakes {
  kAnswer,  // any answer
  kReturn,  // the network's return: the first answer after the service was
            // found unreachable
  kChange,  // Trouble() other than the waiter's |known|; such a waiter
            // brings no probe
};

struct Waiter {
  tracked_objects::Location from_here;
  CallerLoop loop;
  base::OnceClosure wake;
  Wakes wakes = Wakes::kAnswer;
  // For kChange: the trouble it knows of.
  WaitReason known = WaitReason::kNone;
  // Set for a waiter that may be called off: it waits while |alive| lives.
  bool has_token = false;
  std::weak_ptr<const void> alive;

  bool Gone() const { return !loop.IsAlive() || (has_token && alive.expired()); }
};

// Everything here is guarded by |mutex|.
struct AnswerState {
  std::mutex mutex;
  std::vector<Waiter> waiting;
  Reach reach = Reach::kReachable;
  // Why it is not kReachable.
  Cause cause = Cause::kNoAnswer;
  // Answers seen so far, the last at |last_answer_at| (null: none yet).
  uint64 answers = 0;
  base::TimeTicks last_answer_at;
  // The probe.
  bool probing = false;
  CallerLoop probe_loop;
  ServiceAnswers::ProbeMaker make;
  // Bumps whenever a round of probes ends (an answer, the stop): the steps
  // of an older round do nothing.
  uint64 round = 0;
  // A round of probes runs: a probe on its way or the next one due.
  bool busy = false;
  // The round's timer waits while this lives.
  std::shared_ptr<int> round_token;
  // A probe is on its way; its round's timer waits.
  bool probe_on_its_way = false;
  bool timer_waits = false;

  // Something waits on the service (a waiter of a change only watches).
  bool HasLiveWaiter() const {
    for (const Waiter& waiter : waiting) {
      if (waiter.wakes != Wakes::kChange && !waiter.Gone()) return true;
    }
    return false;
  }
  WaitReason Trouble() const {
    if (reach == Reach::kReachable) return WaitReason::kNone;
    return cause == Cause::kErrors ? WaitReason::kServiceErrors : WaitReason::kNetwork;
  }
  // Moves into |woken| the waiters that the state now wakes (|answered|: an
  // answer came, |returned|: the network's return), and those gone.
  void TakeWoken(bool answered, bool returned, std::vector<Waiter>* woken) {
    const WaitReason trouble = Trouble();
    for (auto it = waiting.begin(); it != waiting.end();) {
      bool wakes = it->Gone();
      switch (it->wakes) {
        case Wakes::kAnswer: wakes = wakes || answered; break;
        case Wakes::kReturn: wakes = wakes || (answered && returned); break;
        case Wakes::kChange: wakes = wakes || trouble != it->known; break;
      }
      if (wakes) {
        woken->push_back(std::move(*it));
        it = waiting.erase(it);
      } else {
        ++it;
      }
    }
  }
  void EndRound() {
    ++round;
    busy = false;
    round_token.reset();
    probe_on_its_way = false;
    timer_waits = false;
  }
};

AnswerState& State() {
  // Never destroyed: requests may end on any thread until the very end.
  static AnswerState* state = new AnswerState;
  return *state;
}

// Posts what |woken| holds, outside the lock; a closure whose loop has
// ended, or that was called off, is dropped here.
void Wake(std::vector<Waiter>* woken) {
  for (Waiter& waiter : *woken) {
    if (!waiter.Gone()) waiter.loop.Post(waiter.from_here, std::move(waiter.wake));
  }
  woken->clear();
}

// Wakes the waiters of a change in Trouble() (and drops those gone).
void TellChange() {
  std::vector<Waiter> woken;
  {
    AnswerState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.TakeWoken(false, false, &woken);
  }
  Wake(&woken);
}

std::atomic<bool> g_network_down{false};
std::atomic<uint64> g_answer_count{0};

// The probe's own side, on the probe loop only. Never destroyed: a request
// of it may still be told after the data layer stopped.
class Probe : public ReplyCollector::Owner {
 public:
  void Send(uint64 round);
  void Due(uint64 round);
  void Drop();

 private:
  void OnReplyCompleted(ReplyCollector* reply) override;
  // The probe got no answer (|cause|: or only an error): the network is out,
  // or the service answers errors; the next one goes after the pause.
  void Unanswered(Cause cause);
  void ArmTimer(uint64 round, std::weak_ptr<const void> token);
  void SetOnItsWay(bool on_its_way);

  scoped_refptr<ReplyCollector> m_request;
  uint64 m_round = 0;
  uint64 m_answersAtSend = 0;
  // The round whose timer waits (0: none).
  uint64 m_armedRound = 0;
};

Probe& TheProbe() {
  static Probe* probe = new Probe;
  return *probe;
}

// Starts a round of probes when the service is not known to answer and
// something waits on the network. Any thread.
void Kick() {
  CallerLoop loop;
  uint64 round;
  {
    AnswerState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (!state.probing || state.busy || state.reach == Reach::kReachable ||
        !state.HasLiveWaiter()) {
      return;
    }
    state.busy = true;
    round = ++state.round;
    state.round_token = std::make_shared<int>(0);
    // On its way from now: its send is posted, and time moved on before it
    // leaves would find it hung as well.
    state.probe_on_its_way = true;
    loop = state.probe_loop;
  }
  if (!loop.Post(FROM_HERE, [round]() { TheProbe().Send(round); })) {
    AnswerState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (state.round == round) {
      state.busy = false;
      state.probe_on_its_way = false;
    }
  }
}

void Probe::Send(uint64 round) {
  ServiceAnswers::ProbeMaker make;
  bool unreachable = false;
  std::weak_ptr<const void> token;
  {
    AnswerState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (!state.probing || round != state.round) return;
    if (state.reach == Reach::kReachable || !state.HasLiveWaiter()) {
      state.EndRound();
      return;
    }
    make = state.make;
    m_answersAtSend = state.answers;
    unreachable = state.reach == Reach::kUnreachable;
    token = state.round_token;
    state.probe_on_its_way = true;
  }
  if (m_round != round) m_armedRound = 0;
  m_round = round;
  if (m_request) m_request->Detach();
  m_request = new ReplyCollector(this);
  // Only an answer in the service's own form tells that it answers: a page
  // something between put in its place tells of trouble.
  m_request->ExpectServiceAnswer();
  // Out already: a probe that hangs (a network that swallows packets) is
  // called off when the next one is due. In every state the probe's own
  // deadline (net::PROBE_TRANSFER) ends it within a few seconds, so that a
  // service in doubt is found unreachable as soon in such a network.
  if (unreachable) ArmTimer(round, token);
  scoped_refptr<Transfer::WSClient> client = make ? make() : nullptr;
  if (!m_request->Start(client)) {
    m_request = nullptr;
    SetOnItsWay(false);
    Unanswered(Cause::kNoAnswer);
  }
}

void Probe::OnReplyCompleted(ReplyCollector* reply) {
  if (reply != m_request.get()) return;
  m_request = nullptr;
  SetOnItsWay(false);
  // An answer ended the round already (NoteRequestEnded came first).
  const bool reached = reply->request_status().is_success() && reply->status_code() > 0;
  const bool answered =
      reached && !reply->wrong_data() && (reply->status_code() < 500 || RefusalCode(*reply) != 0);
  if (!answered) Unanswered(reached ? Cause::kErrors : Cause::kNoAnswer);
}

void Probe::Unanswered(Cause cause) {
  std::weak_ptr<const void> token;
  {
    AnswerState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (!state.probing || m_round != state.round) return;
    if (state.answers == m_answersAtSend) {
      state.reach = Reach::kUnreachable;
      state.cause = cause;
    }
    token = state.round_token;
  }
  TellChange();
  if (m_armedRound != m_round) ArmTimer(m_round, token);
}

void Probe::SetOnItsWay(bool on_its_way) {
  AnswerState& state = State();
  std::lock_guard<std::mutex> hold(state.mutex);
  if (state.round == m_round) state.probe_on_its_way = on_its_way;
}

void Probe::ArmTimer(uint64 round, std::weak_ptr<const void> token) {
  {
    AnswerState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (state.round == round) state.timer_waits = true;
  }
  m_armedRound = round;
  base::RetryClock::PostAfterWhile(
      FROM_HERE, [round]() { TheProbe().Due(round); }, ServiceAnswers::kProbeIntervalMs,
      std::move(token));
}

void Probe::Due(uint64 round) {
  if (m_armedRound == round) m_armedRound = 0;
  if (m_round != round) return;
  const bool hung = m_request.get() != nullptr;
  if (hung) {
    // No answer within the pause: the probe counts as none.
    m_request->Detach();
    m_request = nullptr;
  }
  {
    AnswerState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (state.round == round) {
      state.timer_waits = false;
      state.probe_on_its_way = false;
      if (hung && state.answers == m_answersAtSend) {
        state.reach = Reach::kUnreachable;
        state.cause = Cause::kNoAnswer;
      }
    }
  }
  TellChange();
  Send(round);
}

void Probe::Drop() {
  if (m_request) m_request->Detach();
  m_request = nullptr;
  m_round = 0;
  m_armedRound = 0;
}

// A waiter on the calling thread's loop, called off once |alive| (when
// given) has expired.
Waiter WaiterHere(const tracked_objects::Location& from_here, base::OnceClosure wake, Wakes wakes,
                  std::weak_ptr<const void> alive = std::weak_ptr<const void>()) {
  Waiter waiter;
  waiter.from_here = from_here;
  waiter.loop = CallerLoop::Current();
  waiter.wake = std::move(wake);
  waiter.wakes = wakes;
  waiter.has_token = wakes != Wakes::kAnswer;
  waiter.alive = std::move(alive);
  return waiter;
}

bool AddWaiter(Waiter waiter) {
  if (!waiter.loop) return false;
  std::vector<Waiter> woken;
  {
    AnswerState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    // Waiters of loops that have ended, or called off, would wait for ever:
    // they go now, and so does a waiter of a change that came already.
    state.waiting.push_back(std::move(waiter));
    state.TakeWoken(false, false, &woken);
  }
  Wake(&woken);
  Kick();
  return true;
}

// A request met |cause|: a service known to answer is in doubt until the
// probe has asked (without a probe, taken as unreachable); one in doubt or
// unreachable stays so, for the latest cause but an outage's own (a request
// that breaks off says more than an error answer before it).
void PutInDoubt(Cause cause) {
  {
    AnswerState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (state.reach == Reach::kReachable) {
      state.reach = state.probing ? Reach::kInDoubt : Reach::kUnreachable;
      state.cause = cause;
    } else if (state.reach == Reach::kInDoubt) {
      state.cause = cause;
    }
  }
  TellChange();
  Kick();
}

}  // namespace

// ServiceAnswers ------------------------------------------------------------

// static
void ServiceAnswers::NoteRequestEnded(int status_code, const net::URLRequestStatus& status,
                                      bool refusal) {
  if (status.status() == net::URLRequestStatus::CANCELED) return;
  // A reply lost on a connection that died before the service answered
  // again says nothing new of the service.
  if (status.os_error() == net::ERR_REPLY_LOST) return;
  AnswerState& state = State();
  if (!status.is_success()) {
    g_network_down.store(true);
    PutInDoubt(Cause::kNoAnswer);
    return;
  }
  if (status_code <= 0) return;
  if (status_code >= 500 && !refusal) {
    PutInDoubt(Cause::kErrors);
    return;
  }
  g_answer_count.fetch_add(1);
  g_network_down.store(false);
  std::vector<Waiter> woken;
  bool returned = false;
  base::TimeTicks heard_before;
  {
    std::lock_guard<std::mutex> hold(state.mutex);
    ++state.answers;
    heard_before = state.last_answer_at;
    state.last_answer_at = base::TimeTicks::Now();
    returned = state.reach == Reach::kUnreachable;
    state.reach = Reach::kReachable;
    if (state.busy) state.EndRound();
    state.TakeWoken(true, returned, &woken);
  }
  // Requests sent while the network dropped what was sent wait on dead
  // connections: they go again now, before the work woken here adds more.
  if (returned) net::CurlMessagePump::ServiceReturned(heard_before);
  Wake(&woken);
}

// static
void ServiceAnswers::NoteOddReply() { PutInDoubt(Cause::kErrors); }

// static
bool ServiceAnswers::NetworkDown() { return g_network_down.load(); }

// static
uint64 ServiceAnswers::AnswerCount() { return g_answer_count.load(); }

// static
bool ServiceAnswers::ServiceUnreachable() {
  AnswerState& state = State();
  std::lock_guard<std::mutex> hold(state.mutex);
  return state.reach == Reach::kUnreachable;
}

// static
WaitReason ServiceAnswers::Trouble() {
  AnswerState& state = State();
  std::lock_guard<std::mutex> hold(state.mutex);
  return state.Trouble();
}

// static
WaitReason ServiceAnswers::ReasonFor(FailureKind kind) {
  if (kind == FailureKind::kNone) return WaitReason::kNone;
  // A refusal is the service's word, whatever the network does.
  if (kind == FailureKind::kRefused) return WaitReason::kServiceErrors;
  const WaitReason trouble = Trouble();
  if (trouble != WaitReason::kNone) return trouble;
  // The service answers others: what fails is its answer to this work.
  return WaitReason::kServiceErrors;
}

// static
bool ServiceAnswers::WaitForAnswer(const tracked_objects::Location& from_here,
                                   base::OnceClosure wake) {
  return AddWaiter(WaiterHere(from_here, std::move(wake), Wakes::kAnswer));
}

// static
bool ServiceAnswers::WaitForReturn(const tracked_objects::Location& from_here,
                                   base::OnceClosure wake, std::weak_ptr<const void> alive) {
  return AddWaiter(WaiterHere(from_here, std::move(wake), Wakes::kReturn, std::move(alive)));
}

// static
bool ServiceAnswers::WaitForTroubleOtherThan(const tracked_objects::Location& from_here,
                                             WaitReason known, base::OnceClosure wake,
                                             std::weak_ptr<const void> alive) {
  Waiter waiter = WaiterHere(from_here, std::move(wake), Wakes::kChange, std::move(alive));
  waiter.known = known;
  return AddWaiter(std::move(waiter));
}

// static
void ServiceAnswers::StartProbing(ProbeMaker make) {
  {
    AnswerState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.probing = true;
    state.probe_loop = CallerLoop::Current();
    state.make = std::move(make);
    state.EndRound();
  }
  TheProbe().Drop();
  // Something may wait on the network already.
  Kick();
}

// static
void ServiceAnswers::StopProbing() {
  CallerLoop loop;
  {
    AnswerState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (!state.probing) return;
    state.probing = false;
    state.EndRound();
    state.make = nullptr;
    loop = state.probe_loop;
    state.probe_loop = CallerLoop();
  }
  if (loop.BelongsToCurrentThread()) {
    TheProbe().Drop();
    return;
  }
  base::WaitableEvent dropped(true, false);
  struct Signal {
    base::WaitableEvent* event;
    ~Signal() { event->Signal(); }
  };
  // Signalled when the step runs or is destroyed unrun (the loop ended).
  std::unique_ptr<Signal> signal(new Signal{&dropped});
  loop.Post(FROM_HERE, [signal = std::move(signal)]() { TheProbe().Drop(); });
  dropped.Wait();
}

// static
bool ServiceAnswers::Probing() {
  AnswerState& state = State();
  std::lock_guard<std::mutex> hold(state.mutex);
  return state.probing;
}

// static
bool ServiceAnswers::NextProbeWaits() {
  AnswerState& state = State();
  std::lock_guard<std::mutex> hold(state.mutex);
  return state.probing && state.timer_waits && !state.probe_on_its_way;
}

// static
bool ServiceAnswers::ProbeOnItsWay() {
  AnswerState& state = State();
  std::lock_guard<std::mutex> hold(state.mutex);
  return state.probing && state.probe_on_its_way;
}

// static
void ServiceAnswers::ResetForTesting() {
  g_network_down.store(false);
  std::vector<Waiter> dropped;
  AnswerState& state = State();
  std::lock_guard<std::mutex> hold(state.mutex);
  state.reach = Reach::kReachable;
  state.cause = Cause::kNoAnswer;
  state.last_answer_at = base::TimeTicks();
  state.EndRound();
  dropped.swap(state.waiting);
}

bool FailedAtNetworkLevel(const ReplyCollector& reply) {
  const net::URLRequestStatus& status = reply.request_status();
  return !status.is_success() && status.status() != net::URLRequestStatus::CANCELED;
}

bool FailedForAPassingReason(const ReplyCollector& reply) {
  return FailurePasses(KindOfFailure(reply));
}

FailureKind KindOfFailure(const ReplyCollector& reply) {
  const net::URLRequestStatus& status = reply.request_status();
  if (status.status() == net::URLRequestStatus::CANCELED) return FailureKind::kNone;
  if (!status.is_success()) return FailureKind::kNetwork;
  if (reply.succeeded()) return FailureKind::kNone;
  const int code = reply.status_code();
  // The service's own refusal, whatever status carries it.
  if (RefusalCode(reply) != 0) return FailureKind::kRefused;
  if (code >= 500 || code == 408 || code == 429) return FailureKind::kServiceErrors;
  // A "200" whose body the transport could not use makes no sense.
  if (code == 200 && reply.wrong_data()) return FailureKind::kServiceErrors;
  return FailureKind::kRefused;
}

int RefusalCode(const ReplyCollector& reply) {
  if (!reply.request_status().is_success() || reply.status_code() < 400) return 0;
  const std::string& body = reply.body();
  size_t begin = 0, end = body.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(body[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(body[end - 1]))) --end;
  // Nine digits at most: no overflow, and longer text is no code.
  if (begin == end || end - begin > 9) return 0;
  int value = 0;
  for (size_t i = begin; i < end; ++i) {
    if (body[i] < '0' || body[i] > '9') return 0;
    value = value * 10 + (body[i] - '0');
  }
  if (value == Protobuf::RESPONSE_OK || !Protobuf::ReturnCode_IsValid(value)) return 0;
  return value;
}

bool RefusedAsGone(const ReplyCollector& reply) {
  if (!reply.request_status().is_success()) return false;
  return reply.status_code() == 404 || RefusalCode(reply) == Protobuf::DESTINATION_NOT_EXISTING;
}

// NetworkRetry --------------------------------------------------------------

struct NetworkRetry::Pending {
  NetworkRetry* owner;
  base::OnceClosure retry;
  // Its time does not run it while the service is found unreachable.
  bool hold_while_unreachable;
  // Its failure was counted as a try.
  bool counted;
};

NetworkRetry::NetworkRetry() = default;

NetworkRetry::NetworkRetry(const base::BackoffPolicy& policy) : backoff_(policy) {}

NetworkRetry::~NetworkRetry() = default;

int64 NetworkRetry::Schedule(const tracked_objects::Location& from_here, base::OnceClosure retry,
                             bool wake_on_answer) {
  kind_ = wake_on_answer ? FailureKind::kNetwork : FailureKind::kServiceErrors;
  return Arm(from_here, std::move(retry), wake_on_answer, false, true, backoff_.NextDelayMs());
}

int64 NetworkRetry::ScheduleThroughOutage(const tracked_objects::Location& from_here,
                                          base::OnceClosure retry, bool at_network_level) {
  kind_ = at_network_level ? FailureKind::kNetwork : FailureKind::kServiceErrors;
  return Arm(from_here, std::move(retry), at_network_level, at_network_level, true,
             backoff_.NextDelayMs());
}

int64 NetworkRetry::ScheduleThroughTrouble(const tracked_objects::Location& from_here,
                                           base::OnceClosure retry, FailureKind kind) {
  kind_ = kind;
  if (!FailurePasses(kind))
    return Arm(from_here, std::move(retry), false, false, true, backoff_.NextDelayMs());
  const int64 delay_ms = std::min(backoff_.NextDelayMs(), kTroubleMaxPauseMs);
  return Arm(from_here, std::move(retry), true, true, false, delay_ms);
}

int64 NetworkRetry::Arm(const tracked_objects::Location& from_here, base::OnceClosure retry,
                        bool on_return, bool hold_while_unreachable, bool counts_a_try,
                        int64 delay_ms) {
  // The one waiting before goes: its closures find nothing to run.
  pending_ = std::make_shared<Pending>(
      Pending{this, std::move(retry), hold_while_unreachable, counts_a_try});
  if (counts_a_try) ++tries_;
  std::weak_ptr<Pending> weak = pending_;
  std::weak_ptr<const void> alive = pending_;
  if (!base::RetryClock::PostAfterWhile(
          from_here, [weak]() { Fire(weak, kTime); }, delay_ms, alive)) {
    LOG(WARNING) << "A retry could not be scheduled, from " << from_here.ToString();
    pending_.reset();
    return delay_ms;
  }
  if (on_return)
    ServiceAnswers::WaitForReturn(
        from_here, [weak]() { Fire(weak, kReturn); }, alive);
  JudgeReason();
  return delay_ms;
}

void NetworkRetry::Cancel() { pending_.reset(); }

void NetworkRetry::JudgeReason() {
  // Read first: a change after it wakes the watch below at once.
  const WaitReason known = ServiceAnswers::Trouble();
  reason_ = ServiceAnswers::ReasonFor(kind_);
  // A refusal is the service's word, whatever its state.
  if (!FailurePasses(kind_)) return;
  std::weak_ptr<Pending> weak = pending_;
  std::weak_ptr<const void> alive = pending_;
  ServiceAnswers::WaitForTroubleOtherThan(
      FROM_HERE, known, [weak]() { Rejudge(weak); }, alive);
}

// static
void NetworkRetry::Rejudge(const std::weak_ptr<Pending>& weak) {
  std::shared_ptr<Pending> pending = weak.lock();
  if (!pending || pending->owner->pending_ != pending) return;
  NetworkRetry* owner = pending->owner;
  const WaitReason before = owner->reason_;
  owner->JudgeReason();
  if (owner->reason_ != before) owner->reason_told_.Run(owner->reason_);
}

// static
void NetworkRetry::Fire(const std::weak_ptr<Pending>& weak, Wake wake) {
  std::shared_ptr<Pending> pending = weak.lock();
  if (!pending || pending->owner->pending_ != pending) return;
  NetworkRetry* owner = pending->owner;
  if (wake == kTime && pending->hold_while_unreachable && ServiceAnswers::Probing() &&
      ServiceAnswers::ServiceUnreachable()) {
    // The network is out: nothing is tried until it comes back (the probe
    // finds that out; the return runs the retry).
    return;
  }
  if (wake == kReturn) {
    // The failure fell in an outage: it was no try, and the pauses start
    // over with the network.
    if (pending->counted && owner->tries_ > 0) --owner->tries_;
    owner->backoff_.Reset();
  }
  // No longer waiting while it runs: the retry may schedule the next one.
  owner->pending_.reset();
  std::move(pending->retry).Run();
}

}  // namespace Brindle

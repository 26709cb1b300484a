/*
 * Keeps a process-wide view of whether the service answers, and schedules retries that a good
 * answer can bring forward. Finished requests report to NoteRequestEnded, which updates the shared
 * flag and counter and posts the waiting closures back to the loops they were registered from.
 * NetworkRetry holds at most one pending retry and hands weak references to a backoff timer and,
 * on request, to the answer waiters; whichever fires first runs it. Two helpers classify a failed
 * reply.
 */
#include "core/network_retry.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "core/Net/url_request_status.h"
#include "core/ReplyCollector.h"

namespace Brindle {

namespace {

struct Waiter {
  tracked_objects::Location from_here;
  CallerLoop loop;
  base::OnceClosure wake;
};

// The mutex guards the list alone; the flag and the counter are atomics that are read without it.
struct AnswerWaiters {
  std::mutex mutex;
  std::vector<Waiter> waiting;
};

AnswerWaiters& Waiters() {
  // Never destroyed: requests may end on any thread until the very end.
  static AnswerWaiters* waiters = new AnswerWaiters;
  return *waiters;
}

std::atomic<bool> g_network_down{false};
std::atomic<uint64> g_answer_count{0};

}  // namespace

// ServiceAnswers ------------------------------------------------------------

// static
void ServiceAnswers::NoteRequestEnded(int status_code, const net::URLRequestStatus& status) {
  // A cancelled request tells nothing about the network, so neither the flag nor the counter
  // moves.
  if (status.status() == net::URLRequestStatus::CANCELED) return;
  if (!status.is_success()) {
    g_network_down.store(true);
    return;
  }
  // A 404 counts as an answer and clears the flag; a 503 returns here, leaving flag, counter and
  // waiters untouched.
  if (status_code <= 0 || status_code >= 500) return;
  g_answer_count.fetch_add(1);
  g_network_down.store(false);
  std::vector<Waiter> woken;
  {
    AnswerWaiters& waiters = Waiters();
    std::lock_guard<std::mutex> hold(waiters.mutex);
    // Swapping empties the list, so a waiter is woken once and must register again for a later
    // answer.
    woken.swap(waiters.waiting);
  }
  // Posted outside the lock; a closure whose loop has ended is dropped here.
  for (Waiter& waiter : woken) waiter.loop.Post(waiter.from_here, std::move(waiter.wake));
}

// static
bool ServiceAnswers::NetworkDown() { return g_network_down.load(); }

// static
uint64 ServiceAnswers::AnswerCount() { return g_answer_count.load(); }

// static
bool ServiceAnswers::WaitForAnswer(const tracked_objects::Location& from_here,
                                   base::OnceClosure wake) {
  CallerLoop loop = CallerLoop::Current();
  if (!loop) return false;
  // Declared before the lock so that the closures are destroyed after its release; their
  // destructors may run foreign code.
  std::vector<Waiter> ended;
  {
    AnswerWaiters& waiters = Waiters();
    std::lock_guard<std::mutex> hold(waiters.mutex);
    // Closures of loops that have ended would wait for ever: they go now.
    for (auto it = waiters.waiting.begin(); it != waiters.waiting.end();) {
      if (it->loop.IsAlive()) {
        ++it;
      } else {
        ended.push_back(std::move(*it));
        it = waiters.waiting.erase(it);
      }
    }
    waiters.waiting.push_back(Waiter{from_here, std::move(loop), std::move(wake)});
  }
  return true;
}

// static
void ServiceAnswers::ResetForTesting() {
  g_network_down.store(false);
  std::vector<Waiter> dropped;
  AnswerWaiters& waiters = Waiters();
  std::lock_guard<std::mutex> hold(waiters.mutex);
  dropped.swap(waiters.waiting);
}

bool FailedAtNetworkLevel(const ReplyCollector& reply) {
  const net::URLRequestStatus& status = reply.request_status();
  return !status.is_success() && status.status() != net::URLRequestStatus::CANCELED;
}

// A 503 passes, but a plain 500 or 404 does not.
bool FailedForAPassingReason(const ReplyCollector& reply) {
  if (FailedAtNetworkLevel(reply)) return true;
  switch (reply.status_code()) {
    case 408:
    case 429:
    case 502:
    case 503:
    case 504: return true;
    default: return false;
  }
}

// NetworkRetry --------------------------------------------------------------

struct NetworkRetry::Pending {
  NetworkRetry* owner;
  base::OnceClosure retry;
};

NetworkRetry::NetworkRetry() = default;

NetworkRetry::NetworkRetry(const base::BackoffPolicy& policy) : backoff_(policy) {}

NetworkRetry::~NetworkRetry() = default;

int64 NetworkRetry::Schedule(const tracked_objects::Location& from_here, base::OnceClosure retry,
                             bool wake_on_answer) {
  // The one waiting before goes: its closures find nothing to run.
  pending_ = std::make_shared<Pending>(Pending{this, std::move(retry)});
  const int64 delay_ms = backoff_.NextDelayMs();
  // Timer and answer closure share this weak reference, so neither keeps a replaced or cancelled
  // retry alive.
  std::weak_ptr<Pending> weak = pending_;
  if (!base::RetryClock::PostAfter(
          from_here, [weak]() { Fire(weak); }, delay_ms)) {
    LOG(WARNING) << "A retry could not be scheduled, from " << from_here.ToString();
    pending_.reset();
    return delay_ms;
  }
  if (wake_on_answer) ServiceAnswers::WaitForAnswer(from_here, [weak]() { Fire(weak); });
  return delay_ms;
}

// Leaves backoff_ as it is, so the delay sequence is not restarted.
void NetworkRetry::Cancel() { pending_.reset(); }

// static
void NetworkRetry::Fire(const std::weak_ptr<Pending>& weak) {
  std::shared_ptr<Pending> pending = weak.lock();
  if (!pending || pending->owner->pending_ != pending) return;
  // No longer waiting while it runs: the retry may schedule the next one.
  pending->owner->pending_.reset();
  // The local shared pointer keeps the closure alive while it runs, and the owner is not touched
  // afterwards.
  std::move(pending->retry).Run();
}

}  // namespace Brindle

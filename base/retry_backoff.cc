/*
 * Works out how long to pause after repeated failures and posts the retry once that pause is over.
 * RetryBackoff turns its failure count into a delay; RetryClock's static functions hand the
 * closure to the calling thread's loop or to the clock in g_installed. ManualRetryClock puts
 * itself there and keeps closures in waiting_ until its time is moved. Its moving methods change
 * now_ms_ under lock_, then PostDue takes out what is due and posts it with the lock released.
 */
#include "base/retry_backoff.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>

#include "base/logging.h"
#include "base/message_loop.h"

namespace base {

namespace {

// Null means the calling thread's own loop is used. Install's release store pairs with the acquire
// loads, so a thread that sees the clock sees it fully set up.
std::atomic<RetryClock*> g_installed{nullptr};

// The counter changes with each call, so two objects built one after the other at the same address
// still start from different seeds.
uint32_t SeedFromAddress(const void* p) {
  static std::atomic<uint32_t> counter{0};
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 4) ^
         (counter.fetch_add(0x9e3779b9u) + 1u);
}

}  // namespace

RetryBackoff::RetryBackoff() : RetryBackoff(BackoffPolicy()) {}

RetryBackoff::RetryBackoff(const BackoffPolicy& policy)
    : policy_(policy), random_(SeedFromAddress(this)) {}

// The default policy gives 1000, 2000 and 4000 ms for the first three failures, and the seventh
// failure's 64000 is cut to 60000. The loop stops once the cap is reached, and a multiplier below
// 1 counts as 1, so pauses cannot shrink.
int64 RetryBackoff::BaseDelayMs(int failures) const {
  if (failures <= 0) return 0;
  double delay = static_cast<double>(std::max<int64>(policy_.initial_delay_ms, 0));
  const double cap = static_cast<double>(std::max<int64>(policy_.max_delay_ms, 0));
  for (int i = 1; i < failures && delay < cap; ++i) delay *= std::max(policy_.multiplier, 1.0);
  return static_cast<int64>(std::min(delay, cap));
}

int64 RetryBackoff::NextDelayMs() {
  // Stops at the largest int, where another increment would overflow.
  if (failures_ < std::numeric_limits<int>::max()) ++failures_;
  const int64 base = BaseDelayMs(failures_);
  const double jitter = std::clamp(policy_.jitter, 0.0, 1.0);
  if (base <= 0 || jitter <= 0.0) return base;
  std::uniform_real_distribution<double> spread(1.0 - jitter, 1.0 + jitter);
  // Jitter comes after the cap: a base of 60000 with jitter 0.2 can answer up to 72000. With
  // jitter 1 the product can round to 0, so at least 1 ms is kept.
  return std::max<int64>(1, static_cast<int64>(std::llround(base * spread(random_))));
}

// static
bool RetryClock::PostAfter(const tracked_objects::Location& from_here, OnceClosure closure,
                           int64 delay_ms) {
  delay_ms = std::max<int64>(delay_ms, 0);
  // The loop is taken here, on the asking thread, because the clock may be moved and post the
  // closure from another one.
  if (RetryClock* clock = g_installed.load(std::memory_order_acquire))
    return clock->Schedule(from_here, CallerLoop::Current(), std::move(closure), delay_ms);
  MessageLoop* loop = MessageLoop::current();
  if (!loop) {
    LOG(WARNING) << "No loop to retry on, from " << from_here.ToString();
    return false;
  }
  loop->PostDelayedTask(from_here, std::move(closure), delay_ms);
  return true;
}

// static
bool RetryClock::PostAfterWhile(const tracked_objects::Location& from_here, OnceClosure closure,
                                int64 delay_ms, std::weak_ptr<const void> alive) {
  delay_ms = std::max<int64>(delay_ms, 0);
  // An installed clock gets the token separately, so it can drop the retry before it is due. On
  // the plain loop the wrapped closure checks the token when the delay ends.
  if (RetryClock* clock = g_installed.load(std::memory_order_acquire)) {
    return clock->ScheduleWhile(from_here, CallerLoop::Current(), std::move(closure), delay_ms,
                                std::move(alive));
  }
  return PostAfter(
      from_here,
      [alive = std::move(alive), closure = std::move(closure)]() mutable {
        if (!alive.expired()) std::move(closure).Run();
      },
      delay_ms);
}

bool RetryClock::ScheduleWhile(const tracked_objects::Location& from_here, CallerLoop loop,
                               OnceClosure closure, int64 delay_ms,
                               std::weak_ptr<const void> alive) {
  return Schedule(
      from_here, std::move(loop),
      [alive = std::move(alive), closure = std::move(closure)]() mutable {
        if (!alive.expired()) std::move(closure).Run();
      },
      delay_ms);
}

// static
void RetryClock::Install(RetryClock* clock) { g_installed.store(clock, std::memory_order_release); }

// static
RetryClock* RetryClock::Installed() { return g_installed.load(std::memory_order_acquire); }

ManualRetryClock::ManualRetryClock() {
  CHECK(!Installed()) << "one manual retry clock at a time";
  Install(this);
}

ManualRetryClock::~ManualRetryClock() {
  if (Installed() == this) Install(nullptr);
  std::vector<Waiting> dropped;
  {
    AutoLock hold(lock_);
    dropped.swap(waiting_);
  }
  // The closures go here, outside the lock; their loops may be gone.
}

bool ManualRetryClock::Schedule(const tracked_objects::Location& from_here, CallerLoop loop,
                                OnceClosure closure, int64 delay_ms) {
  if (!loop) return false;
  AutoLock hold(lock_);
  requested_.push_back(delay_ms);
  // The false flag marks a retry that cannot be called off. An empty weak_ptr reads as expired, so
  // without the flag CalledOff() would be true at once.
  waiting_.push_back(Waiting{now_ms_ + delay_ms, next_order_++, from_here, std::move(loop),
                             std::move(closure), false, std::weak_ptr<const void>()});
  return true;
}

bool ManualRetryClock::ScheduleWhile(const tracked_objects::Location& from_here, CallerLoop loop,
                                     OnceClosure closure, int64 delay_ms,
                                     std::weak_ptr<const void> alive) {
  if (!loop) return false;
  AutoLock hold(lock_);
  requested_.push_back(delay_ms);
  // Checked again when it runs: it may be called off on its way.
  OnceClosure checked = [alive, closure = std::move(closure)]() mutable {
    if (!alive.expired()) std::move(closure).Run();
  };
  Waiting waiting{now_ms_ + delay_ms,
                  next_order_++,
                  from_here,
                  std::move(loop),
                  std::move(checked),
                  true,
                  std::weak_ptr<const void>()};
  waiting.alive = std::move(alive);
  waiting_.push_back(std::move(waiting));
  return true;
}

// Callers declare their vector ahead of the lock scope, so the closures are destroyed after lock_
// is released and their destructors may call back into the clock.
void ManualRetryClock::DropCalledOff(std::vector<Waiting>* dropped) {
  auto split = std::stable_partition(waiting_.begin(), waiting_.end(),
                                     [](const Waiting& w) { return !w.CalledOff(); });
  std::move(split, waiting_.end(), std::back_inserter(*dropped));
  waiting_.erase(split, waiting_.end());
}

int ManualRetryClock::Advance(int64 ms) {
  {
    AutoLock hold(lock_);
    now_ms_ += std::max<int64>(ms, 0);
  }
  return PostDue();
}

int ManualRetryClock::AdvanceToNext() {
  std::vector<Waiting> dropped;
  {
    AutoLock hold(lock_);
    DropCalledOff(&dropped);
    if (waiting_.empty()) return 0;
    int64 earliest = waiting_.front().due_ms;
    for (const Waiting& w : waiting_) earliest = std::min(earliest, w.due_ms);
    now_ms_ = std::max(now_ms_, earliest);
  }
  return PostDue();
}

int ManualRetryClock::RunAll() {
  std::vector<Waiting> dropped;
  {
    AutoLock hold(lock_);
    DropCalledOff(&dropped);
    // With retries due at 1000 and 4000, time becomes 4000. A retry that a posted closure asks for
    // later waits for another call.
    for (const Waiting& w : waiting_) now_ms_ = std::max(now_ms_, w.due_ms);
  }
  return PostDue();
}

int ManualRetryClock::PostDue() {
  std::vector<Waiting> due;
  std::vector<Waiting> dropped;
  {
    AutoLock hold(lock_);
    DropCalledOff(&dropped);
    auto split = std::stable_partition(waiting_.begin(), waiting_.end(),
                                       [this](const Waiting& w) { return w.due_ms > now_ms_; });
    std::move(split, waiting_.end(), std::back_inserter(due));
    waiting_.erase(split, waiting_.end());
  }
  // std::sort is not stable, so the order number settles ties: retries due together are posted in
  // the order they were asked for.
  std::sort(due.begin(), due.end(), [](const Waiting& a, const Waiting& b) {
    return a.due_ms != b.due_ms ? a.due_ms < b.due_ms : a.order < b.order;
  });
  int posted = 0;
  for (Waiting& w : due) {
    if (w.loop.Post(w.from_here, std::move(w.closure))) ++posted;
  }
  return posted;
}

int64 ManualRetryClock::now_ms() const {
  AutoLock hold(lock_);
  return now_ms_;
}

size_t ManualRetryClock::pending() const {
  AutoLock hold(lock_);
  // Called-off retries can stay in waiting_ until time is next moved, so they are skipped here.
  return static_cast<size_t>(std::count_if(waiting_.begin(), waiting_.end(),
                                           [](const Waiting& w) { return !w.CalledOff(); }));
}

int64 ManualRetryClock::next_due_ms() const {
  AutoLock hold(lock_);
  // No due time is negative, since time starts at 0 and delays are clamped to 0 or more, so -1 can
  // mean none found.
  int64 earliest = -1;
  for (const Waiting& w : waiting_) {
    if (!w.CalledOff() && (earliest < 0 || w.due_ms < earliest)) earliest = w.due_ms;
  }
  return earliest < 0 ? now_ms_ : earliest;
}

std::vector<int64> ManualRetryClock::requested_delays() const {
  AutoLock hold(lock_);
  return requested_;
}

}  // namespace base

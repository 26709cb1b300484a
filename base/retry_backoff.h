#ifndef BASE_RETRY_BACKOFF_H_
#define BASE_RETRY_BACKOFF_H_

// Growing pauses between the tries of work that failed for a passing reason
// (the network was down, the service answered "busy"), and the one place
// such pauses are posted, so that tests move time themselves.
//
//   base::RetryBackoff backoff_;              // 1 s doubling to 60 s, +-20 %
//
//   void Job::OnFailed() {
//     if (backoff_.failures() >= kMaxTries) return ShowError();
//     base::RetryClock::PostAfter(FROM_HERE,
//         base::BindWeak(weak_factory_.GetWeakPtr(), &Job::Start),
//         backoff_.NextDelayMs());         // counts this failure
//   }
//   void Job::OnSucceeded() { backoff_.Reset(); }
//
// PostAfter posts to the calling thread's loop. A test installs a
// ManualRetryClock; nothing is then posted until the test calls Advance(),
// which hands every retry that has come due to the loop it was asked on.
// Waiting retries are destroyed unrun with the clock, or when their loop has
// ended by the time they come due.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/location.h"
#include "base/lock.h"
#include "base/once_closure.h"

namespace base {

struct BackoffPolicy {
  // The pause after the first failure.
  int64 initial_delay_ms = 1000;
  // Each further failure multiplies the pause by this.
  double multiplier = 2.0;
  // The pause never grows past this (before jitter).
  int64 max_delay_ms = 60000;
  // Each pause is spread by up to this fraction either way, so that many
  // waiting requests do not all come back in the same instant.
  double jitter = 0.2;
};

// Counts consecutive failures and answers the pause before the next try.
// Not thread-safe: one owner on one thread.
class RetryBackoff {
 public:
  RetryBackoff();
  explicit RetryBackoff(const BackoffPolicy& policy);

  // Counts a failure and answers the pause to wait before trying again.
  int64 NextDelayMs();
  // The pause NextDelayMs would answer for |failures| failures, without jitter.
  int64 BaseDelayMs(int failures) const;
  // A success: the next failure waits the initial pause again.
  void Reset() { failures_ = 0; }

  int failures() const { return failures_; }
  const BackoffPolicy& policy() const { return policy_; }

 private:
  BackoffPolicy policy_;
  int failures_ = 0;
  std::minstd_rand random_;
};

// Posts retries after their pause. The default posts to the calling thread's
// loop with PostDelayedTask.
class RetryClock {
 public:
  // Runs |closure| on the calling thread's loop after |delay_ms|. False (and
  // the closure destroyed unrun) when the thread runs no loop.
  static bool PostAfter(const tracked_objects::Location& from_here, OnceClosure closure,
                        int64 delay_ms);
  // PostAfter for work that may be called off: once |alive| has expired the
  // closure no longer waits (a ManualRetryClock neither counts nor posts it)
  // and is destroyed unrun.
  static bool PostAfterWhile(const tracked_objects::Location& from_here, OnceClosure closure,
                             int64 delay_ms, std::weak_ptr<const void> alive);

 protected:
  RetryClock() = default;
  virtual ~RetryClock() = default;

  virtual bool Schedule(const tracked_objects::Location& from_here, CallerLoop loop,
                        OnceClosure closure, int64 delay_ms) = 0;
  // By default Schedule of a closure that runs only while |alive| lives.
  virtual bool ScheduleWhile(const tracked_objects::Location& from_here, CallerLoop loop,
                             OnceClosure closure, int64 delay_ms, std::weak_ptr<const void> alive);

  // Installs |clock| for the whole process (null: the loop's own timer).
  static void Install(RetryClock* clock);
  static RetryClock* Installed();
};

// A clock the test moves. Install one per test (it installs itself for its
// life); retries wait until Advance brings them due.
class ManualRetryClock : public RetryClock {
 public:
  ManualRetryClock();
  ~ManualRetryClock() override;

  // Moves time on by |ms| and posts every retry now due to its loop, earliest
  // first. Answers how many were posted.
  int Advance(int64 ms);
  // Moves time to the earliest waiting retry and posts what is then due.
  int AdvanceToNext();
  // Posts every waiting retry, whatever its pause.
  int RunAll();

  int64 now_ms() const;
  // Retries waiting (one whose work was called off waits no more).
  size_t pending() const;
  // The time the earliest waiting retry comes due; now_ms() when none waits.
  int64 next_due_ms() const;
  // The pauses asked for so far, in order (whatever became of them).
  std::vector<int64> requested_delays() const;

 protected:
  bool Schedule(const tracked_objects::Location& from_here, CallerLoop loop, OnceClosure closure,
                int64 delay_ms) override;
  bool ScheduleWhile(const tracked_objects::Location& from_here, CallerLoop loop,
                     OnceClosure closure, int64 delay_ms, std::weak_ptr<const void> alive) override;

 private:
  struct Waiting {
    int64 due_ms;
    uint64_t order;
    tracked_objects::Location from_here;
    CallerLoop loop;
    OnceClosure closure;
    // Set for work that may be called off: it waits while this lives.
    bool called_off_with_token = false;
    std::weak_ptr<const void> alive;

    bool CalledOff() const { return called_off_with_token && alive.expired(); }
  };
  // Drops the retries whose work was called off. Under lock_; the closures
  // go into |dropped|, to be destroyed outside it.
  void DropCalledOff(std::vector<Waiting>* dropped);
  int PostDue();

  mutable Lock lock_;
  int64 now_ms_ = 0;
  uint64_t next_order_ = 0;
  std::vector<Waiting> waiting_;
  std::vector<int64> requested_;
};

}  // namespace base

#endif  // BASE_RETRY_BACKOFF_H_

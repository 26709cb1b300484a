// The import pool's door for a loading's side step: work goes only to a
// thread idle now, never behind the files being imported, and work refused
// or dropped is destroyed, so whoever waits for it is woken either way.

#include <memory>

#include <gtest/gtest.h>

#include "base/waitable_event.h"
#include "core/transfer/import_pool.h"

namespace {

using Brindle::ImportPool;

// Signals |event| when destroyed: a task's captures go when it ran, was
// refused or was dropped.
struct SignalOnDestroy {
  explicit SignalOnDestroy(base::WaitableEvent* event) : event(event) {}
  ~SignalOnDestroy() { event->Signal(); }
  base::WaitableEvent* event;
};

TEST(ImportPoolTest, PostIfIdleRunsOnlyOnAThreadIdleNow) {
  ImportPool pool(1);
  ASSERT_TRUE(pool.Start());

  // Started, the one thread is idle: the work is taken. It holds the
  // thread as an import would.
  base::WaitableEvent started(true, false), release(true, false), held_done(true, false);
  ASSERT_TRUE(pool.PostIfIdle([&]() {
    started.Signal();
    release.Wait();
    held_done.Signal();
  }));
  started.Wait();

  // Refused, and destroyed unrun at once (not queued behind the import).
  bool ran = false;
  base::WaitableEvent refused_gone(true, false);
  auto guard = std::make_unique<SignalOnDestroy>(&refused_gone);
  EXPECT_FALSE(pool.PostIfIdle([&ran, guard = std::move(guard)]() { ran = true; }));
  EXPECT_TRUE(refused_gone.IsSignaled());

  // A plain post waits its turn as before.
  base::WaitableEvent queued_ran(true, false);
  ASSERT_TRUE(pool.Post([&]() { queued_ran.Signal(); }));
  release.Signal();
  held_done.Wait();
  queued_ran.Wait();
  EXPECT_FALSE(ran);

  // Once stopped, nothing is taken.
  pool.Stop();
  base::WaitableEvent stopped_gone(true, false);
  auto late = std::make_unique<SignalOnDestroy>(&stopped_gone);
  EXPECT_FALSE(pool.PostIfIdle([late = std::move(late)]() {}));
  EXPECT_TRUE(stopped_gone.IsSignaled());
}

// Where a thread whose loop ended sits among the idle ones when work is
// posted: the work goes to a living thread (or waits for one), and the pool
// refuses only when no thread of it lives.
struct DeadThreadCase {
  const char* name;
  bool idle_thread_left;  // the other thread is idle (else it is busy)
  bool may_wait;          // Post (else PostIfIdle)
  bool taken;
};

TEST(ImportPoolTest, AThreadWhoseLoopEndedIsPassedOverNotTheWork) {
  const DeadThreadCase cases[] = {
      {"post, another thread idle", true, true, true},
      {"post if idle, another thread idle", true, false, true},
      {"post, the other thread busy: it waits", false, true, true},
      {"post if idle, the other thread busy", false, false, false},
  };
  for (const DeadThreadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ImportPool pool(2);
    ASSERT_TRUE(pool.Start());
    base::WaitableEvent busy(true, false), release(true, false);
    if (!c.idle_thread_left) {
      // One thread is held by an import.
      ASSERT_TRUE(pool.Post([&]() {
        busy.Signal();
        release.Wait();
      }));
      busy.Wait();
    }
    // The loop of the idle thread a post takes first (the one idle last)
    // ends: the work is not lost with it.
    const int dead = c.idle_thread_left ? 1 : 0;
    pool.StopThreadForTesting(dead);
    base::WaitableEvent ran(true, false), gone(true, false);
    auto guard = std::make_unique<SignalOnDestroy>(&gone);
    base::OnceClosure work = [&ran, guard = std::move(guard)]() { ran.Signal(); };
    const bool taken = c.may_wait ? pool.Post(std::move(work)) : pool.PostIfIdle(std::move(work));
    EXPECT_EQ(c.taken, taken);
    release.Signal();
    gone.Wait();
    EXPECT_EQ(c.taken, ran.IsSignaled());

    // The living thread still takes work.
    base::WaitableEvent next(true, false);
    ASSERT_TRUE(pool.Post([&]() { next.Signal(); }));
    next.Wait();

    // With no thread living, nothing is taken, and nothing waits.
    pool.StopThreadForTesting(1 - dead);
    base::WaitableEvent last_gone(true, false);
    auto last = std::make_unique<SignalOnDestroy>(&last_gone);
    EXPECT_FALSE(pool.Post([last = std::move(last)]() {}));
    EXPECT_TRUE(last_gone.IsSignaled());
  }
}

}  // namespace

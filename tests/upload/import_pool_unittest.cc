// The import pool's door for a loading's side step: work goes only to a
// thread idle now, never behind the files being imported, and work refused
// or dropped is destroyed, so whoever waits for it is woken either way.

#include <memory>

#include <gtest/gtest.h>

#include "base/waitable_event.h"
#include "core/import_pool.h"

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

}  // namespace

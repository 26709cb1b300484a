// The shared pieces of the synchronisation runs: the sorted merge of id
// lists, the notification gate and the callbacks that outlive a run.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/message_loop.h"
#include "base/repeating_callback.h"
#include "base/weak_ptr.h"
#include "core/runtime/brindle_thread.h"
#include "core/sync/sync_common.h"
#include "tests/common/ui_loop_test.h"

namespace {

using Brindle::sync_internal::IdMerge;
using Brindle::sync_internal::MergeIdLists;

// Takes the high half first so that the table reads in sort order, while FromColumns is given the
// low half first.
UniqueID Id(int64 high, int64 low) { return UniqueID::FromColumns(low, high); }

TEST(SyncMergeTest, Table) {
  struct Case {
    const char* name;
    std::vector<UniqueID> server, cached;
    // Pairs of positions, server index first and cached index second, listed in id order and not
    // in input order. In "same lists, other order" id 1 is at server 0 and cached 1, hence {0, 1}
    // before {1, 0}.
    std::vector<std::pair<size_t, size_t> > common;
    // Positions in the input lists, again in id order. In "mixed" the server ids sort as (0,5),
    // (0,9), (1,0), at positions 1, 2, 0; position 2 is common, which leaves {1, 0}. An id held
    // twice by the server and once by the cache pairs once, and its second position counts as
    // server only.
    std::vector<size_t> server_only, cached_only;
  };
  const Case cases[] = {
      {"both empty", {}, {}, {}, {}, {}},
      {"server only", {Id(0, 3), Id(0, 1)}, {}, {}, {1, 0}, {}},
      {"cache only", {}, {Id(0, 2), Id(0, 1)}, {}, {}, {1, 0}},
      {"same lists, other order",
       {Id(0, 1), Id(0, 2)},
       {Id(0, 2), Id(0, 1)},
       {{0, 1}, {1, 0}},
       {},
       {}},
      // Ordered by the high half first, then the low half.
      {"mixed",
       {Id(1, 0), Id(0, 5), Id(0, 9)},
       {Id(0, 9), Id(2, 0), Id(0, 1)},
       {{2, 0}},
       {1, 0},
       {2, 1}},
      {"surplus duplicate", {Id(0, 4), Id(0, 4)}, {Id(0, 4)}, {{0, 0}}, {1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdMerge merge = MergeIdLists(c.server, c.cached);
    EXPECT_EQ(c.common, merge.common);
    EXPECT_EQ(c.server_only, merge.server_only);
    EXPECT_EQ(c.cached_only, merge.cached_only);
  }
}

class GateTest : public data_layer_test::UILoopTest {
 protected:
  // The closure copies the text because it runs later from the loop, and it appends to heard_, so
  // heard_ shows the order of running.
  base::OnceClosure Note(const std::string& text) {
    return [this, text]() { heard_.push_back(text); };
  }

  std::vector<std::string> heard_;
};

TEST_F(GateTest, HoldsUntilOpenThenKeepsOrder) {
  Brindle::sync_internal::NotificationGate gate;
  gate.Post(FROM_HERE, Note("a"), false);
  gate.Post(FROM_HERE, Note("b"), false);
  // Running the loop first shows that the closures are held back, not merely waiting in the loop's
  // queue.
  loop_->RunAllPending();
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(2u, gate.held());

  // Passing true opens the gate: the two held closures must run ahead of this one.
  gate.Post(FROM_HERE, Note("c"), true);
  loop_->RunAllPending();
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), heard_);
  EXPECT_EQ(0u, gate.held());
}

TEST_F(GateTest, FlushDeliversWithoutALaterNotification) {
  Brindle::sync_internal::NotificationGate gate;
  gate.Post(FROM_HERE, Note("contacts"), false);
  gate.Flush();
  loop_->RunAllPending();
  EXPECT_EQ((std::vector<std::string>{"contacts"}), heard_);
}

TEST_F(GateTest, DropAndDestructionDeleteHeldTasksUnrun) {
  {
    // The inner scope destroys the gate while it holds a closure, before the loop gets a chance to
    // run it.
    Brindle::sync_internal::NotificationGate gate;
    gate.Post(FROM_HERE, Note("dropped"), false);
    gate.Drop();
    EXPECT_EQ(0u, gate.held());
    gate.Post(FROM_HERE, Note("destroyed"), false);
  }
  loop_->RunAllPending();
  EXPECT_TRUE(heard_.empty());
}

// A run that goes away before its callbacks and steps arrive is not reached.
struct FakeRun {
  int calls = 0;
  void OnValue(int64 value) { calls += static_cast<int>(value); }
  void Step() { ++calls; }
  // Declared last so that it is destroyed first, which invalidates the weak pointers before the
  // other members go.
  base::WeakPtrFactory<FakeRun> weak_factory{this};
};

TEST_F(GateTest, CallbacksAndStepsReachOnlyALiveRun) {
  auto run = std::make_unique<FakeRun>();
  FakeRun* seen = run.get();
  base::RepeatingCallback<void(int64)> callback =
      base::BindWeak(run->weak_factory.GetWeakPtr(), &FakeRun::OnValue);
  loop_->PostTask(FROM_HERE, base::BindWeak(run->weak_factory.GetWeakPtr(), &FakeRun::Step));
  callback.Run(5);
  loop_->RunAllPending();
  // OnValue added 5 and the posted Step added 1. The run is still owned here, so reading through
  // the raw pointer is valid.
  EXPECT_EQ(6, seen->calls);

  loop_->PostTask(FROM_HERE, base::BindWeak(run->weak_factory.GetWeakPtr(), &FakeRun::Step));
  // The step is already queued when the run goes, so both it and the callback must find their weak
  // pointer empty.
  run.reset();
  callback.Run(5);
  loop_->RunAllPending();  // ASan reports a call reaching the deleted run.
}

}  // namespace

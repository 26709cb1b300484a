// Weak pointers, weak callbacks, answers to the asking loop and closure posts.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_callback.h"
#include "base/repeating_callback.h"
#include "base/thread.h"
#include "base/waitable_event.h"
#include "base/weak_ptr.h"
#include "core/runtime/brindle_thread.h"

namespace {

// Exercises weak pointers, the callbacks bound to them and the posting of closures and answers to
// a loop, on real threads. The receiver records how often it was called and with what, and its
// factory hands out the pointers whose validity is watched. Work on a second thread goes through
// RunOn, which returns once that work has finished; an answer then sits in the test's own loop
// until RunAllPending. That gap lets a test destroy the receiver after the post and before the
// run. Where a shared_ptr payload is bound in, a use count back at 1 shows that the callback was
// destroyed, whether or not it ran.
class Receiver {
 public:
  void OnAnswer(int value, const std::string& text) {
    ++calls;
    last_value = value;
    last_text = text;
  }
  int calls = 0;
  int last_value = 0;
  std::string last_text;
  // Declared last, so it is destroyed first: pointers become invalid before the fields above them
  // go.
  base::WeakPtrFactory<Receiver> weak_factory{this};
};

// Runs |work| on |thread| and waits for it.
void RunOn(base::Thread* thread, std::function<void()> work) {
  base::WaitableEvent done(true, false);
  // The closure refers to |work| and |done| on this stack frame, so the frame has to outlive it;
  // the Wait below sees to that. The thread must be running, since Wait has no time limit.
  thread->message_loop_proxy()->PostTask(FROM_HERE, base::OnceClosure([&] {
                                           work();
                                           done.Signal();
                                         }));
  done.Wait();
}

TEST(WeakPtrTest, InvalidatedWhenTheOwnerGoes) {
  auto receiver = std::make_unique<Receiver>();
  base::WeakPtr<Receiver> weak = receiver->weak_factory.GetWeakPtr();
  // A copy follows the same owner: it turns null together with the pointer it was made from.
  base::WeakPtr<Receiver> copy = weak;
  EXPECT_EQ(receiver.get(), weak.get());
  EXPECT_TRUE(copy);
  receiver.reset();
  EXPECT_EQ(nullptr, weak.get());
  EXPECT_FALSE(copy);
  EXPECT_FALSE(copy.MaybeValid());
}

TEST(WeakPtrTest, InvalidateWeakPtrsLeavesLaterPointersValid) {
  Receiver receiver;
  base::WeakPtr<Receiver> old_ptr = receiver.weak_factory.GetWeakPtr();
  // Cuts off the pointers handed out so far while the receiver itself lives on; the factory can
  // then hand out new ones that work.
  receiver.weak_factory.InvalidateWeakPtrs();
  base::WeakPtr<Receiver> new_ptr = receiver.weak_factory.GetWeakPtr();
  EXPECT_FALSE(old_ptr);
  EXPECT_EQ(&receiver, new_ptr.get());
}

TEST(WeakPtrTest, DereferenceOffTheOwnersThreadIsACheckAndNull) {
  base::Thread other("other");
  ASSERT_TRUE(other.Start());
  Receiver receiver;
  base::WeakPtr<Receiver> weak = receiver.weak_factory.GetWeakPtr();
  EXPECT_TRUE(weak);  // Binds the factory to this thread.
  int before = logging::GetCheckFailureCount();
  // Starts non-null, so that the null expected below can come only from get() on the other thread.
  Receiver* seen = &receiver;
  bool maybe_valid = false;
  RunOn(&other, [&] {
    seen = weak.get();
    // Asking MaybeValid is allowed off the owner's thread: of the two calls here only get()
    // reports, hence exactly one more check failure.
    maybe_valid = weak.MaybeValid();
  });
  EXPECT_EQ(nullptr, seen);
  EXPECT_TRUE(maybe_valid);
  EXPECT_EQ(before + 1, logging::GetCheckFailureCount());
  other.Stop();
}

TEST(WeakPtrTest, InvalidatedOnTheOwnersThreadSeenThereAfterACrossThreadTrip) {
  // The pointer travels to a worker and back; only the owner's thread looks.
  base::Thread worker("worker");
  ASSERT_TRUE(worker.Start());
  MessageLoop loop;
  auto receiver = std::make_unique<Receiver>();
  base::WeakPtr<Receiver> weak = receiver->weak_factory.GetWeakPtr();
  EXPECT_TRUE(weak);
  CallerLoop caller = CallerLoop::Current();
  bool ran = false;
  // The worker merely posts. The weak pointer is looked at when the closure runs, on this thread's
  // loop.
  RunOn(&worker,
        [&] { caller.Post(FROM_HERE, base::BindWeak(weak, [&](Receiver*) { ran = true; })); });
  // Goes after the post and before the loop turns, so the closure is already queued when its
  // receiver disappears.
  receiver.reset();
  loop.RunAllPending();
  EXPECT_FALSE(ran);
  worker.Stop();
}

TEST(WeakPtrTest, AnOwnerMayGoOnAnotherThreadOnlyOnceNoPointerIsLeft) {
  struct Case {
    const char* name;
    bool keep_a_pointer;
    int check_failures;
  };
  const Case cases[] = {
      {"no pointer left", false, 0},
      {"a pointer still held here", true, 1},
  };
  base::Thread other("other");
  ASSERT_TRUE(other.Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto receiver = std::make_unique<Receiver>();
    base::WeakPtr<Receiver> held = receiver->weak_factory.GetWeakPtr();
    EXPECT_TRUE(held);  // Binds the factory to this thread.
    if (!c.keep_a_pointer) held.reset();
    int before = logging::GetCheckFailureCount();
    // The receiver is destroyed on the other thread while the factory is bound to this one. That
    // is accepted once |held| was reset, and reported as one check failure while |held| still
    // points to it.
    RunOn(&other, [&] { receiver.reset(); });
    EXPECT_EQ(before + c.check_failures, logging::GetCheckFailureCount());
    // Invalid in both cases: either reset above, or invalidated by the owner's end even though
    // that end was reported.
    EXPECT_FALSE(held.MaybeValid());
  }
  other.Stop();
}

TEST(BindWeakTest, MethodWithMovedArgumentsRunsOnlyWhileTheReceiverLives) {
  struct Owner {
    void Take(std::unique_ptr<int> value, const std::string& text) {
      taken = *value;
      seen = text;
    }
    int taken = 0;
    std::string seen;
    base::WeakPtrFactory<Owner> weak_factory{this};
  };
  MessageLoop loop;
  auto owner = std::make_unique<Owner>();
  // The unique_ptr is moved into the closure and from there into Take's by-value parameter, so
  // bound arguments need not be copyable.
  loop.PostTask(FROM_HERE, base::BindWeak(owner->weak_factory.GetWeakPtr(), &Owner::Take,
                                          std::make_unique<int>(3), std::string("three")));
  loop.RunAllPending();
  EXPECT_EQ(3, owner->taken);
  EXPECT_EQ("three", owner->seen);

  auto payload = std::make_shared<int>(0);  // Its count shows a bound copy still alive.
  bool ran = false;
  loop.PostTask(FROM_HERE, base::BindWeak(
                               owner->weak_factory.GetWeakPtr(),
                               [&ran](Owner*, std::shared_ptr<int>) { ran = true; }, payload));
  owner.reset();
  loop.RunAllPending();
  EXPECT_FALSE(ran);
  EXPECT_EQ(1, payload.use_count());  // Destroyed with the closure, unrun.
}

TEST(OnceCallbackTest, RunsOnceWithItsArgumentsAndEmptyDoesNothing) {
  auto owned = std::make_unique<int>(4);
  int calls = 0;
  std::string seen;
  // The callable owns a unique_ptr and so can only be moved, which the callback has to accept.
  base::OnceCallback<void(std::unique_ptr<int>, const std::string&)> callback =
      [&, base = std::move(owned)](std::unique_ptr<int> value, const std::string& text) {
        ++calls;
        // Here base is the captured pointer, which holds 4. The one run that gets through passes 1
        // and "sum ", giving "sum 5".
        seen = text + std::to_string(*base + *value);
      };
  ASSERT_TRUE(callback);
  // Moving hands over the callable and leaves the source empty, so the first Run below has no
  // effect.
  base::OnceCallback<void(std::unique_ptr<int>, const std::string&)> moved = std::move(callback);
  EXPECT_FALSE(callback);
  std::move(callback).Run(std::make_unique<int>(0), "empty");  // Nothing to run.
  // Run consumes the callback: it is empty afterwards, and the later run with 2 changes neither
  // |calls| nor |seen|.
  std::move(moved).Run(std::make_unique<int>(1), "sum ");
  EXPECT_FALSE(moved);
  std::move(moved).Run(std::make_unique<int>(2), "again");  // Already spent.
  EXPECT_EQ(1, calls);
  EXPECT_EQ("sum 5", seen);

  auto payload = std::make_shared<int>(0);
  base::OnceCallback<void(int)> dropped = [p = payload](int) { ADD_FAILURE() << "ran"; };
  dropped.Reset();
  EXPECT_EQ(1, payload.use_count());  // Destroyed unrun with what it captured.
}

TEST(OnceCallbackTest, WeakBoundAnswerRunsOnlyWhileTheReceiverLives) {
  struct Case {
    const char* name;
    bool receiver_gone_first;
    int calls;
  };
  const Case cases[] = {
      {"receiver alive", false, 1},
      {"receiver gone before the answer", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageLoop loop;
    auto receiver = std::make_unique<Receiver>();
    // Lets the count be read below while the receiver is still alive in both cases; it must not be
    // used after the reset.
    Receiver* raw = receiver.get();
    auto payload = std::make_shared<int>(0);  // Bound with the callback.
    // The arguments arrive in this order: the receiver, what was bound (the payload), then what
    // the caller passes (the text). The payload holds 0, so OnAnswer gets 0 + 7 = 7.
    base::OnceCallback<void(const std::string&)> callback = base::BindWeak(
        receiver->weak_factory.GetWeakPtr(),
        [](Receiver* r, std::shared_ptr<int> p, const std::string& text) {
          r->OnAnswer(*p + 7, text);
        },
        payload);
    base::Thread worker("worker");
    ASSERT_TRUE(worker.Start());
    CallerLoop caller = CallerLoop::Current();
    bool posted = false;
    RunOn(&worker,
          [&] { posted = caller.Answer(FROM_HERE, std::move(callback), std::string("seven")); });
    worker.Stop();
    // True means that the loop took the answer, not that it will run: it is also true in the case
    // whose receiver goes before the loop turns.
    EXPECT_TRUE(posted);
    EXPECT_EQ(0, raw->calls);  // Never inline.
    int calls = 0;
    if (c.receiver_gone_first) receiver.reset();
    loop.RunAllPending();
    if (receiver) {
      calls = receiver->calls;
      EXPECT_EQ(7, receiver->last_value);
      EXPECT_EQ("seven", receiver->last_text);
    }
    EXPECT_EQ(c.calls, calls);
    EXPECT_EQ(1, payload.use_count());  // The answer went, run or not.
  }
}

TEST(OnceCallbackTest, MethodBoundWeaklyTakesTheCallArguments) {
  MessageLoop loop;
  Receiver receiver;
  // Nothing is bound besides the receiver, so both of OnAnswer's parameters come from the Answer
  // call.
  base::OnceCallback<void(int, const std::string&)> callback =
      base::BindWeak(receiver.weak_factory.GetWeakPtr(), &Receiver::OnAnswer);
  EXPECT_TRUE(CallerLoop::Current().Answer(FROM_HERE, std::move(callback), 3, "three"));
  EXPECT_EQ(0, receiver.calls);  // Never inline, even on the asking thread.
  loop.RunAllPending();
  EXPECT_EQ(1, receiver.calls);
  EXPECT_EQ(3, receiver.last_value);
  EXPECT_EQ("three", receiver.last_text);
}

TEST(OnceCallbackTest, NoLoopOrAnEmptyCallbackIsRefusedAndDestroyed) {
  auto payload = std::make_shared<int>(0);
  // A default CallerLoop has no loop to post to. The refused callback is destroyed with its
  // captured copy by the end of this statement, which brings the count back to 1.
  EXPECT_FALSE(CallerLoop().Answer(
      FROM_HERE, base::OnceCallback<void(int)>([p = payload](int) { ADD_FAILURE() << "ran"; }), 1));
  EXPECT_EQ(1, payload.use_count());
  MessageLoop loop;
  // This time there is a loop, so the refusal is due to the empty callback alone.
  EXPECT_FALSE(CallerLoop::Current().Answer(FROM_HERE, base::OnceCallback<void(int)>(), 1));
}

TEST(CallerLoopTest, AnswerToAnEndedLoopIsDestroyedUnrun) {
  auto payload = std::make_shared<int>(0);  // Its count shows a captured copy still alive.
  bool ran = false;
  CallerLoop caller;
  {
    base::Thread asker("asker");
    ASSERT_TRUE(asker.Start());
    // Current() has to be called on the asker's thread to name its loop; |caller| then outlives
    // that thread.
    RunOn(&asker, [&] { caller = CallerLoop::Current(); });
    asker.Stop();
  }
  // valid() tells that a loop was once recorded, IsAlive() whether it is still there. After the
  // stop the first stays true and the second turns false.
  EXPECT_TRUE(caller.valid());
  EXPECT_FALSE(caller.IsAlive());
  EXPECT_FALSE(caller.Post(FROM_HERE, base::OnceClosure([p = payload, &ran] { ran = true; })));
  EXPECT_FALSE(ran);
  EXPECT_EQ(1, payload.use_count());  // The closure's copy went with the refused post.
}

TEST(ClosurePostTest, RefusedAfterTheThreadStopsAndDestroyedUnrun) {
  auto payload = std::make_shared<int>(0);
  bool ran = false;
  auto thread = std::make_unique<BrindleThread>(BrindleThread::IMAGE);
  ASSERT_TRUE(thread->Start());
  base::WaitableEvent done(true, false);
  // Shows that posts to IMAGE are taken while the thread runs, so the refusals below come from its
  // end.
  EXPECT_TRUE(BrindleThread::PostTask(BrindleThread::IMAGE, FROM_HERE, [&] { done.Signal(); }));
  done.Wait();
  thread.reset();
  EXPECT_FALSE(BrindleThread::PostTask(BrindleThread::IMAGE, FROM_HERE,
                                       [p = payload, &ran] { ran = true; }));
  // A delayed post is refused at once as well, not accepted and dropped when its 5 ms are over.
  EXPECT_FALSE(BrindleThread::PostDelayedTask(
      BrindleThread::IMAGE, FROM_HERE, [p = payload, &ran] { ran = true; }, 5));
  EXPECT_FALSE(ran);
  EXPECT_EQ(1, payload.use_count());
}

TEST(ClosurePostTest, MoveOnlyCapturesRunOnce) {
  MessageLoop loop;
  auto owned = std::make_unique<int>(5);
  int seen = 0;
  // The lambda owns a unique_ptr and cannot be copied; a std::function, which needs a copyable
  // callable, could not hold it.
  loop.PostTask(FROM_HERE, base::OnceClosure([p = std::move(owned), &seen] { seen = *p; }));
  loop.RunAllPending();
  EXPECT_EQ(5, seen);
}

int ReturnsEarly(int* value) {
  // CHECKED reports a failed condition and also returns it, so the function can leave with -1
  // instead of dereferencing null.
  if (!CHECKED(value != nullptr)) return -1;
  return *value;
}

TEST(CheckedTest, ReportsLikeCheckAndGivesTheCondition) {
  int before = logging::GetCheckFailureCount();
  int x = 3;
  EXPECT_EQ(3, ReturnsEarly(&x));
  EXPECT_EQ(before, logging::GetCheckFailureCount());
  EXPECT_EQ(-1, ReturnsEarly(nullptr));
  EXPECT_EQ(before + 1, logging::GetCheckFailureCount());
}

}  // namespace

namespace {

TEST(RepeatingCallbackTest, RunsEveryTimeWhileItsWeakReceiverLivesAndCopiesShareTheCallable) {
  auto receiver_owned = std::make_unique<Receiver>();
  // Unlike a OnceCallback, this one stays filled after a Run. No loop is involved: each Run calls
  // the receiver directly, before it returns.
  base::RepeatingCallback<void(int, const std::string&)> stream =
      base::BindWeak(receiver_owned->weak_factory.GetWeakPtr(), &Receiver::OnAnswer);
  base::RepeatingCallback<void(int, const std::string&)> copy = stream;
  stream.Run(1, "one");
  copy.Run(2, "two");
  stream.Run(3, "three");
  // Two runs through |stream| and one through |copy| reach the same receiver.
  EXPECT_EQ(3, receiver_owned->calls);
  EXPECT_EQ(3, receiver_owned->last_value);
  EXPECT_EQ("three", receiver_owned->last_text);
  receiver_owned.reset();
  stream.Run(4, "gone");  // The receiver is gone: nothing is called.

  base::RepeatingCallback<void(int, const std::string&)> empty;
  EXPECT_FALSE(empty);
  empty.Run(5, "empty");  // Does nothing.
  // Empties this copy alone; |stream| keeps its callable, even though the receiver behind it is
  // gone.
  copy.Reset();
  EXPECT_FALSE(copy);
  EXPECT_TRUE(stream);
}

}  // namespace

/*
 * Checks where tasks posted to numbered threads end up, and how a held callback's answer gets back
 * to the loop that asked for it. Constructing a BrindleThread enters it in a table shared by the
 * whole process and destroying it takes it out, so the tests scope these objects tightly and leave
 * no entry behind for the next test. Closures own small counting objects, which lets a test tell a
 * task that ran from one that was dropped. The later tests follow a callback from its holder,
 * through an answer, to the caller's loop, counting its calls and its destruction.
 */
#include <atomic>
#include <memory>
#include <string>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/repeating_callback.h"
#include "base/waitable_event.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/held_callback.h"
#include "gtest/gtest.h"

namespace {

// Counts runs and destructions apart: a refused task leaves 0 and 1, one that ran leaves 1 and 1.
// The counters belong to the test and must outlive the task; they are atomic because a worker
// thread may change them.
class FlagTask {
 public:
  FlagTask(std::atomic<int>* runs, std::atomic<int>* deletes) : runs_(runs), deletes_(deletes) {}
  ~FlagTask() { ++*deletes_; }
  void Run() { ++*runs_; }

 private:
  std::atomic<int>* runs_;
  std::atomic<int>* deletes_;
};

// A closure owning |task|: the task runs with it, or is destroyed with it unrun.
template <class T>
base::OnceClosure Owned(T* task) {
  // The unique_ptr capture makes the closure move-only, so the task has a single owner and is
  // deleted together with the closure.
  return [owned = std::unique_ptr<T>(task)] { owned->Run(); };
}

// Blocks until the thread has run a task posted here. If the post is refused, the ASSERT leaves
// this helper before the wait, so the test fails instead of hanging.
void WaitForThread(BrindleThread::ID id) {
  base::WaitableEvent done(true, false);
  ASSERT_TRUE(BrindleThread::PostTask(id, FROM_HERE, [&] { done.Signal(); }));
  done.Wait();
}

TEST(BrindleThreadTest, PostsToAbsentOrUnstartedThreadsAreRefused) {
  for (BrindleThread::ID id : {BrindleThread::DATASOURCE_LOADER, BrindleThread::SYNC,
                               BrindleThread::DB, BrindleThread::EXPORTER}) {
    std::atomic<int> runs{0}, deletes{0};
    EXPECT_FALSE(BrindleThread::PostTask(id, FROM_HERE, Owned(new FlagTask(&runs, &deletes))));
    // Read straight after the post, with no waiting: a refused closure is already destroyed when
    // PostTask returns.
    EXPECT_EQ(0, runs);
    EXPECT_EQ(1, deletes);
  }
  // Constructed but not started: still refused.
  BrindleThread db(BrindleThread::DB);
  std::atomic<int> runs{0}, deletes{0};
  EXPECT_FALSE(
      BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, Owned(new FlagTask(&runs, &deletes))));
  EXPECT_EQ(1, deletes);
}

TEST(BrindleThreadTest, OutOfRangeIdentifierIsReportedAndRefused) {
  // The failure count belongs to the process, so only its growth is compared: one for the number 9
  // and one for -1.
  int checks = logging::GetCheckFailureCount();
  std::atomic<int> runs{0}, deletes{0};
  EXPECT_FALSE(BrindleThread::PostTask(static_cast<BrindleThread::ID>(9), FROM_HERE,
                                       Owned(new FlagTask(&runs, &deletes))));
  EXPECT_FALSE(BrindleThread::PostTask(static_cast<BrindleThread::ID>(-1), FROM_HERE,
                                       Owned(new FlagTask(&runs, &deletes))));
  EXPECT_EQ(2, deletes);
  EXPECT_EQ(checks + 2, logging::GetCheckFailureCount());
}

TEST(BrindleThreadTest, RunningThreadTakesPostsAndStoppedOneRefuses) {
  std::atomic<int> runs{0}, deletes{0};
  {
    BrindleThread worker(BrindleThread::WORKER);
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                                        Owned(new FlagTask(&runs, &deletes))));
    // Due far later: dropped when the thread stops.
    EXPECT_TRUE(BrindleThread::PostDelayedTask(BrindleThread::WORKER, FROM_HERE,
                                               Owned(new FlagTask(&runs, &deletes)), 100000));
    // Stop comes before the counters are read: by its return the immediate task has run and the
    // delayed one has been destroyed unrun, giving 1 run and 2 deletes. The refused posts below
    // add one delete each.
    worker.Stop();
    EXPECT_EQ(1, runs);
    EXPECT_EQ(2, deletes);
    EXPECT_FALSE(BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                                         Owned(new FlagTask(&runs, &deletes))));
    EXPECT_EQ(3, deletes);
  }
  EXPECT_FALSE(BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                                       Owned(new FlagTask(&runs, &deletes))));
  EXPECT_EQ(1, runs);
  EXPECT_EQ(4, deletes);
}

TEST(BrindleThreadTest, CurrentThreadIdentifier) {
  MessageLoop ui_loop;
  // Wraps the loop of the current thread, so this entry needs no Start. The loop is declared first
  // and so outlives the entry.
  BrindleThread ui(BrindleThread::UI, &ui_loop);
  // Starts as a value that is no thread's number, so a lookup that succeeds without writing it
  // would be noticed.
  BrindleThread::ID id = BrindleThread::ID_COUNT;
  ASSERT_TRUE(BrindleThread::GetCurrentThreadIdentifier(&id));
  EXPECT_EQ(BrindleThread::UI, id);

  BrindleThread image(BrindleThread::IMAGE);
  ASSERT_TRUE(image.Start());
  BrindleThread::ID seen = BrindleThread::ID_COUNT;
  bool found = false;
  base::WaitableEvent done(true, false);
  BrindleThread::PostTask(BrindleThread::IMAGE, FROM_HERE, [&] {
    found = BrindleThread::GetCurrentThreadIdentifier(&seen);
    done.Signal();
  });
  done.Wait();
  EXPECT_TRUE(found);
  EXPECT_EQ(BrindleThread::IMAGE, seen);

  // A thread outside the table has no number.
  base::Thread outsider("IOThread");
  ASSERT_TRUE(outsider.Start());
  // Starts true, so the check below passes only if the task really stored the lookup's failure.
  bool outsider_found = true;
  base::WaitableEvent done2(true, false);
  outsider.message_loop()->PostTask(FROM_HERE, [&] {
    BrindleThread::ID unused;
    outsider_found = BrindleThread::GetCurrentThreadIdentifier(&unused);
    done2.Signal();
  });
  done2.Wait();
  EXPECT_FALSE(outsider_found);
}

TEST(BrindleThreadTest, UiEntryRunsPostsOnTheWrappedLoop) {
  MessageLoop ui_loop;
  std::atomic<int> runs{0}, deletes{0};
  {
    BrindleThread ui(BrindleThread::UI, &ui_loop);
    EXPECT_TRUE(BrindleThread::PostTask(BrindleThread::UI, FROM_HERE,
                                        Owned(new FlagTask(&runs, &deletes))));
    // The post only queues the task; it runs here, on the test's own thread.
    ui_loop.RunAllPending();
    EXPECT_EQ(1, runs);
  }
  // The loop is still alive at this point; the post is refused because the entry has gone.
  EXPECT_FALSE(
      BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, Owned(new FlagTask(&runs, &deletes))));
  EXPECT_EQ(2, deletes);
}

// A task whose destructor posts again: refusing it must not take the table
// lock twice on one thread.
class RepostingTask {
 public:
  explicit RepostingTask(int depth) : depth_(depth) {}
  ~RepostingTask() {
    // With no SYNC thread, each repost is refused and its task destroyed inside this call, so the
    // destructors nest. Depth 3 leads to 2, 1 and 0, which makes four destructions.
    if (depth_ > 0)
      BrindleThread::PostTask(BrindleThread::SYNC, FROM_HERE, Owned(new RepostingTask(depth_ - 1)));
    ++destroyed;
  }
  void Run() {}
  static int destroyed;

 private:
  int depth_;
};
int RepostingTask::destroyed = 0;

TEST(BrindleThreadTest, RefusedTaskWhoseDestructorPostsDoesNotDeadlock) {
  RepostingTask::destroyed = 0;
  EXPECT_FALSE(
      BrindleThread::PostTask(BrindleThread::SYNC, FROM_HERE, Owned(new RepostingTask(3))));
  EXPECT_EQ(4, RepostingTask::destroyed);
}

TEST(BrindleThreadTest, ReplacedThreadDoesNotClearItsSuccessor) {
  int checks = logging::GetCheckFailureCount();
  auto first = std::make_unique<BrindleThread>(BrindleThread::DB);
  auto second = std::make_unique<BrindleThread>(BrindleThread::DB);  // Reported, replaces.
  EXPECT_EQ(checks + 1, logging::GetCheckFailureCount());
  ASSERT_TRUE(second->Start());
  // The table entry now belongs to the second object, so the first one's destructor must leave it
  // alone. Otherwise the post in WaitForThread would be refused.
  first.reset();
  WaitForThread(BrindleThread::DB);  // Still reaches the successor.
  second.reset();
  std::atomic<int> runs{0}, deletes{0};
  EXPECT_FALSE(
      BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, Owned(new FlagTask(&runs, &deletes))));
}

// --- Callback holders -----------------------------------------------------

class ResultSink {
 public:
  void OnResult(int value, const std::string& text) {
    ++calls;
    last = text + std::to_string(value);
    // Counted only for tests that set expected_loop; the others leave it null and ignore
    // wrong_loop.
    if (MessageLoop::current() != expected_loop) ++wrong_loop;
  }
  int calls = 0;
  int wrong_loop = 0;
  std::string last;
  MessageLoop* expected_loop = nullptr;
};

typedef HeldCallback<void(int, const std::string&)> HeldResult;

// Counts its own destruction, once.
class DeleteCounter {
 public:
  explicit DeleteCounter(int* deleted) : deleted_(deleted) {}
  ~DeleteCounter() { ++*deleted_; }

 private:
  int* deleted_;
};

// A result callback for |sink| whose destruction (run or not) counts in |deleted|.
HeldResult::Callback TrackedCallback(ResultSink* sink, int* deleted) {
  // The counter lives inside the callback, and its unique_ptr rules out copies, so one callback
  // counts one destruction.
  return [sink, counter = std::make_unique<DeleteCounter>(deleted)](
             int value, const std::string& text) { sink->OnResult(value, text); };
}

TEST(HeldCallbackTest, ResultReachesTheCallersLoopOnceAndCallbackIsDeleted) {
  MessageLoop caller_loop;
  ResultSink sink;
  sink.expected_loop = &caller_loop;
  int deleted = 0;
  scoped_refptr<HeldResult> holder = HeldResult::Hold(TrackedCallback(&sink, &deleted));
  // Taken on this thread, since it is this thread's loop that must receive the answer.
  CallerLoop caller = CallerLoop::Current();

  base::Thread worker("Worker");
  ASSERT_TRUE(worker.Start());
  base::WaitableEvent posted(true, false);
  worker.message_loop()->PostTask(FROM_HERE, [&] {
    // A local that is gone before the callback runs, so the answer has to carry its own copy of
    // the text.
    std::string text = "r";
    EXPECT_TRUE(holder->Answer(FROM_HERE, caller, 5, text));
    posted.Signal();
  });
  posted.Wait();
  worker.Stop();
  EXPECT_FALSE(holder->has_callback());
  holder = nullptr;  // The holder no longer owns the callback.
  // The callback now lives in the task waiting on the caller's loop, and goes once that has run.
  EXPECT_EQ(0, deleted);
  caller_loop.RunAllPending();
  EXPECT_EQ(1, sink.calls);
  EXPECT_EQ(0, sink.wrong_loop);
  EXPECT_EQ("r5", sink.last);
  EXPECT_EQ(1, deleted);
}

TEST(HeldCallbackTest, CancelledRequestDeletesTheCallbackOnceUnrun) {
  ResultSink sink;
  int deleted = 0;
  scoped_refptr<HeldResult> holder = HeldResult::Hold(TrackedCallback(&sink, &deleted));
  scoped_refptr<HeldResult> second_ref = holder;
  holder = nullptr;
  EXPECT_EQ(0, deleted);
  second_ref = nullptr;
  EXPECT_EQ(1, deleted);
  EXPECT_EQ(0, sink.calls);
}

TEST(HeldCallbackTest, AnEmptyCallbackIsNotHeldAndASecondAnswerIsAFailedCheck) {
  EXPECT_EQ(nullptr, HeldResult::Hold(HeldResult::Callback()).get());

  MessageLoop caller_loop;
  ResultSink sink;
  int deleted = 0;
  scoped_refptr<HeldResult> holder = HeldResult::Hold(TrackedCallback(&sink, &deleted));
  int checks = logging::GetCheckFailureCount();
  EXPECT_TRUE(holder->Answer(FROM_HERE, CallerLoop::Current(), 1, std::string("a")));
  // The first answer took the callback out of the holder although it has not run yet, so this one
  // finds nothing to call and "b" never reaches the sink.
  EXPECT_FALSE(holder->Answer(FROM_HERE, CallerLoop::Current(), 2, std::string("b")));
  EXPECT_EQ(checks + 1, logging::GetCheckFailureCount());
  caller_loop.RunAllPending();
  EXPECT_EQ(1, sink.calls);
  EXPECT_EQ("a1", sink.last);
  EXPECT_EQ(1, deleted);
}

// Answers that keep coming (thumbnails) go to copies of one repeating
// callback; what it shares goes with the last copy.
TEST(HeldCallbackTest, RepeatedResultsThroughOneRepeatingCallbackRunInOrderAndDeleteOnce) {
  MessageLoop caller_loop;
  ResultSink sink;
  int deleted = 0;
  // Copies of a repeating callback share this counter, so it is a shared_ptr and counts only when
  // the last copy goes.
  std::shared_ptr<DeleteCounter> shared = std::make_shared<DeleteCounter>(&deleted);
  base::RepeatingCallback<void(int, const std::string&)> callback =
      [&sink, shared](int value, const std::string& text) { sink.OnResult(value, text); };
  // Drops the test's own reference, which would otherwise keep the counter alive past the last
  // callback copy.
  shared = nullptr;
  for (int i = 0; i < 3; ++i) {
    caller_loop.PostTask(FROM_HERE, [callback, i] { callback.Run(i, "t"); });
  }
  // Three queued tasks still hold copies, so letting go of this one deletes nothing yet.
  callback.Reset();  // The operation lets go first.
  EXPECT_EQ(0, deleted);
  caller_loop.RunAllPending();
  EXPECT_EQ(3, sink.calls);
  EXPECT_EQ("t2", sink.last);
  EXPECT_EQ(1, deleted);
}

TEST(HeldCallbackTest, ResultAnsweredAfterTheCallersLoopEndedIsDropped) {
  ResultSink sink;
  int deleted = 0;
  CallerLoop caller;
  {
    MessageLoop caller_loop;
    caller = CallerLoop::Current();
  }
  scoped_refptr<HeldResult> holder = HeldResult::Hold(TrackedCallback(&sink, &deleted));
  // True means that the holder gave its callback up, not that it ran: with the loop gone it is
  // destroyed uncalled before Answer returns.
  EXPECT_TRUE(holder->Answer(FROM_HERE, caller, 1, std::string("x")));
  EXPECT_FALSE(holder->has_callback());
  EXPECT_EQ(0, sink.calls);
  EXPECT_EQ(1, deleted);
}

}  // namespace

/*
 * Drives the message loop, its proxy and its threads, then the events, callbacks, observer lists
 * and exit-time clean-up that go with them. Most loop tests post closures that write to a shared
 * vector when run and again when destroyed, so a single comparison shows order, execution and
 * lifetime together. Where a task may outlive its chance to run, that vector is declared outside
 * the scope of the loop, because destroying the loop still writes to it. Tests that cross threads
 * read what the other thread wrote only after an event or Stop() has ordered the two.
 */
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/observer_list.h"
#include "base/once_callback.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/singleton.h"
#include "base/thread.h"
#include "base/waitable_event.h"
#include "gtest/gtest.h"

namespace {

// Records its id when run and when destroyed.
class RecordTask {
 public:
  // The log is borrowed and must outlive the task, since the destructor writes to it as well.
  RecordTask(std::vector<std::string>* log, std::string id) : log_(log), id_(std::move(id)) {}
  ~RecordTask() { log_->push_back("~" + id_); }
  void Run() { log_->push_back(id_); }

 private:
  std::vector<std::string>* log_;
  std::string id_;
};

// A closure that records |id| when run and "~id" when it is destroyed.
base::OnceClosure Record(std::vector<std::string>* log, std::string id) {
  // The unique_ptr makes the closure movable but not copyable. However often it is moved on its
  // way through a queue, one owner remains and "~id" is logged once.
  return [task = std::make_unique<RecordTask>(log, std::move(id))] { task->Run(); };
}

// "~a" comes before "b": a task is destroyed as soon as it has run, not when the whole batch is
// finished.
TEST(MessageLoopTest, ImmediateTasksRunInPostOrderAndAreDeleted) {
  MessageLoop loop;
  std::vector<std::string> log;
  loop.PostTask(FROM_HERE, Record(&log, "a"));
  loop.PostTask(FROM_HERE, Record(&log, "b"));
  loop.RunAllPending();
  EXPECT_EQ((std::vector<std::string>{"a", "~a", "b", "~b"}), log);
}

// Due times are taken when a task is posted, so the order below holds
// however long each post takes: "early" and "again" are due before the quit
// (posted after them with a longer delay) and "late" is not due for an hour.
TEST(MessageLoopTest, DelayedTasksRunInDueOrderThenPostOrder) {
  std::vector<std::string> log;
  {
    MessageLoop loop;
    loop.PostDelayedTask(FROM_HERE, Record(&log, "late"), 3600 * 1000);
    loop.PostDelayedTask(FROM_HERE, Record(&log, "early"), 10);
    loop.PostDelayedTask(FROM_HERE, Record(&log, "again"), 10);
    loop.PostTask(FROM_HERE, Record(&log, "now"));
    // Run() returns because of this task; "late" is still queued at that point.
    loop.PostDelayedTask(
        FROM_HERE, [] { MessageLoop::current()->Quit(); }, 20);
    loop.Run();
    // Destruction entries are left out here, so the comparison is about the order of runs alone.
    std::vector<std::string> runs;
    for (auto& s : log)
      if (s[0] != '~') runs.push_back(s);
    EXPECT_EQ((std::vector<std::string>{"now", "early", "again"}), runs);
  }
  // The task not yet due went with the loop, unrun.
  EXPECT_EQ("~late", log.back());
}

// RunAllPending() does not wait for the task due in 100 seconds. Its "~later" is written by the
// loop's destruction, which is why the log is compared after the block.
TEST(MessageLoopTest, UndueTasksAreDeletedUnrunWithTheLoop) {
  std::vector<std::string> log;
  {
    MessageLoop loop;
    loop.PostDelayedTask(FROM_HERE, Record(&log, "later"), 100000);
    loop.RunAllPending();
  }
  EXPECT_EQ((std::vector<std::string>{"~later"}), log);
}

TEST(MessageLoopTest, NestedRunAllPendingRunsNestableTasksOnly) {
  MessageLoop loop;
  std::vector<std::string> log;
  loop.PostTask(FROM_HERE, [&] {
    // Posted first but run last. The inner RunAllPending() passes over it and runs "nest", the
    // outer task then finishes, and only the outer RunAllPending(), no longer inside a task, picks
    // it up.
    MessageLoop::current()->PostNonNestableTask(FROM_HERE, Record(&log, "nonnest"));
    MessageLoop::current()->PostTask(FROM_HERE, Record(&log, "nest"));
    MessageLoop::current()->RunAllPending();
    log.push_back("outer-done");
  });
  loop.RunAllPending();
  std::vector<std::string> runs;
  for (auto& s : log)
    if (s[0] != '~') runs.push_back(s);
  EXPECT_EQ((std::vector<std::string>{"nest", "outer-done", "nonnest"}), runs);
}

// Counts its destructions; shared by the DeleteSoon and ReleaseSoon cases.
class Doomed : public base::RefCounted<Doomed> {
 public:
  // The counter is borrowed and has to outlive the object.
  explicit Doomed(int* destroyed) : destroyed_(destroyed) {}
  ~Doomed() { ++*destroyed_; }

 private:
  int* destroyed_;
};

// DeleteSoon deletes when run and leaves the object alone when the loop ends
// first; ReleaseSoon drops its reference in both cases, never twice.
TEST(MessageLoopTest, DeleteSoonAndReleaseSoonRunOnceOrAreDroppedWithTheLoop) {
  struct Case {
    bool release;
    bool run;
    // Destructions counted once the loop is gone. The 0 belongs to a DeleteSoon that never ran,
    // where the object is still alive.
    int destroyed_after_loop;
  };
  const Case cases[] = {{false, true, 1}, {false, false, 0}, {true, true, 1}, {true, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.release ? "ReleaseSoon" : "DeleteSoon") +
                 (c.run ? " run" : " dropped"));
    int destroyed = 0;
    Doomed* object = new Doomed(&destroyed);
    // ReleaseSoon gives back a reference the caller already holds, so one is taken first. It is
    // the only one, and dropping it destroys the object.
    if (c.release) object->AddRef();
    {
      MessageLoop loop;
      if (c.release)
        loop.ReleaseSoon(FROM_HERE, object);
      else
        loop.DeleteSoon(FROM_HERE, object);
      // Neither call touches the object at the time of posting.
      EXPECT_EQ(0, destroyed);
      if (c.run) loop.RunAllPending();
    }
    EXPECT_EQ(c.destroyed_after_loop, destroyed);
    if (!c.release && !c.run) delete object;  // Left to its owner.
    // Every row ends at one destruction, whether by the loop or by the delete above.
    EXPECT_EQ(1, destroyed);
  }
}

// Records each task's run and where it was posted from.
class RecordingTaskObserver : public MessageLoop::TaskObserver {
 public:
  explicit RecordingTaskObserver(std::vector<std::string>* log) : log_(log) {}
  void WillRunTask(const tracked_objects::Location& from) override {
    // The function name of the location is the label given to FROM_HERE_NAMED, which lets the test
    // tell the posts apart.
    log_->push_back("will " + std::string(from.function_name()));
  }
  void DidRunTask(const tracked_objects::Location& from) override {
    log_->push_back("did " + std::string(from.function_name()));
  }

 private:
  std::vector<std::string>* log_;
};

TEST(MessageLoopTest, TaskObserversAreToldOfEachTaskWithItsOrigin) {
  MessageLoop loop;
  std::vector<std::string> log;
  RecordingTaskObserver observer(&log);
  loop.AddTaskObserver(&observer);
  loop.PostTask(FROM_HERE_NAMED("first"), Record(&log, "a"));
  // A delay of 0 goes through the delayed call yet still runs within the same RunAllPending(),
  // after "first".
  loop.PostDelayedTask(FROM_HERE_NAMED("second"), Record(&log, "b"), 0);
  loop.RunAllPending();
  // "~a" stands before "did first": the closure and all it owns are gone by the time an observer
  // hears DidRunTask.
  EXPECT_EQ((std::vector<std::string>{"will first", "a", "~a", "did first", "will second", "b",
                                      "~b", "did second"}),
            log);

  // With the observer removed the task still runs, and no "will" or "did" entry appears.
  log.clear();
  loop.RemoveTaskObserver(&observer);
  loop.PostTask(FROM_HERE_NAMED("third"), Record(&log, "c"));
  loop.RunAllPending();
  EXPECT_EQ((std::vector<std::string>{"c", "~c"}), log);
}

TEST(MessageLoopProxyTest, RefusesPostsOnceTheLoopHasEnded) {
  std::vector<std::string> log;
  // Declared outside the loop's scope: the proxy is reference counted and can be asked after the
  // loop has gone.
  scoped_refptr<base::MessageLoopProxy> proxy;
  {
    MessageLoop loop;
    proxy = loop.message_loop_proxy();
    EXPECT_TRUE(proxy->BelongsToCurrentThread());
    EXPECT_TRUE(proxy->PostTask(FROM_HERE, Record(&log, "ran")));
    loop.RunAllPending();
  }
  EXPECT_FALSE(proxy->IsAlive());
  // A refused closure is still consumed. It is destroyed without running, which gives "~refused"
  // with no "refused" before it.
  EXPECT_FALSE(proxy->PostTask(FROM_HERE, Record(&log, "refused")));
  EXPECT_EQ((std::vector<std::string>{"ran", "~ran", "~refused"}), log);
}

TEST(ThreadTest, StopRunsQueuedAndDueWorkAndDropsUndueDelayedTasks) {
  std::vector<std::string> log;  // Written on the thread only, read after join.
  base::Thread thread("TestThread");
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.IsRunning());
  // Manual reset, initially unset. It holds the thread inside its first task until the other two
  // are posted, so "queued" is surely still waiting in the queue and not already run.
  base::WaitableEvent block(true, false);
  thread.message_loop()->PostTask(FROM_HERE, [&] { block.Wait(); });
  thread.message_loop()->PostTask(FROM_HERE, Record(&log, "queued"));
  thread.message_loop()->PostDelayedTask(FROM_HERE, Record(&log, "undue"), 100000);
  // Taken before Stop(), because message_loop() returns null afterwards.
  scoped_refptr<base::MessageLoopProxy> proxy = thread.message_loop_proxy();
  block.Signal();
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(nullptr, thread.message_loop());
  // Stop() has joined the thread, so the log can be read without a lock. The undue task is
  // destroyed last, after the queued one has run.
  EXPECT_EQ((std::vector<std::string>{"queued", "~queued", "~undue"}), log);
  // Posts after the stop are refused and the task destroyed.
  std::vector<std::string> late;
  EXPECT_FALSE(proxy->PostTask(FROM_HERE, Record(&late, "late")));
  EXPECT_EQ((std::vector<std::string>{"~late"}), late);
}

TEST(ThreadTest, ThreadHasItsNameAndLoop) {
  base::Thread thread("Named");
  base::Thread::Options options;
  options.message_loop_type = MessageLoop::TYPE_IO;
  ASSERT_TRUE(thread.StartWithOptions(options));
  base::WaitableEvent done(false, false);
  std::string name;
  // Starts at a value other than the expected one, so TYPE_IO can only have come from the task.
  MessageLoop::Type type = MessageLoop::TYPE_DEFAULT;
  thread.message_loop()->PostTask(FROM_HERE, [&] {
    name = MessageLoop::current()->thread_name();
    type = MessageLoop::current()->type();
    done.Signal();
  });
  // The task writes both locals through references; they may be read only after this wait.
  done.Wait();
  EXPECT_EQ("Named", name);
  EXPECT_EQ(MessageLoop::TYPE_IO, type);
}

// A thread whose set-up waits for another's: it can come up only when both
// are launched before either is waited for.
class WaitingThread : public base::Thread {
 public:
  // Either event may be null, which skips that step of Init(). Both are borrowed and must outlive
  // the thread.
  WaitingThread(const std::string& name, base::WaitableEvent* wait_for, base::WaitableEvent* signal)
      : base::Thread(name), wait_for_(wait_for), signal_(signal) {}
  // Stopped here rather than left to the base destructor: Init() runs on the new thread and uses
  // this class's members, so the thread has to end before they do.
  ~WaitingThread() override { Stop(); }
  bool saw_the_other() const { return saw_the_other_; }

 protected:
  // Signals before it waits, so that two threads waiting for each other would both get through.
  void Init() override {
    if (signal_) signal_->Signal();
    // Bounded so that a regression fails rather than hangs.
    if (wait_for_) saw_the_other_ = wait_for_->TimedWait(base::TimeDelta::FromSeconds(60));
  }

 private:
  base::WaitableEvent* wait_for_;
  base::WaitableEvent* signal_;
  bool saw_the_other_ = false;
};

TEST(ThreadTest, ThreadsLaunchedTogetherComeUpSideBySide) {
  // Manual reset keeps it set, so it does not matter whether the second thread signals before or
  // after the first begins to wait.
  base::WaitableEvent second_up(true, false);
  WaitingThread first("First", &second_up, nullptr);
  WaitingThread second("Second", nullptr, &second_up);
  // Launch() must return without waiting for Init(). If it waited, the first thread would sit out
  // its 60 seconds, since the second is launched only on the next line, and saw_the_other() would
  // be false.
  ASSERT_TRUE(first.Launch(base::Thread::Options()));
  ASSERT_TRUE(second.Launch(base::Thread::Options()));
  first.WaitUntilStarted();
  second.WaitUntilStarted();
  // Init() has finished once WaitUntilStarted() returns, so the flag can be read from here.
  EXPECT_TRUE(first.saw_the_other());
  // Once waited for, each takes posts.
  for (base::Thread* thread :
       {static_cast<base::Thread*>(&first), static_cast<base::Thread*>(&second)}) {
    ASSERT_TRUE(thread->IsRunning());
    base::WaitableEvent ran(false, false);
    ASSERT_TRUE(thread->message_loop_proxy()->PostTask(FROM_HERE, [&ran] { ran.Signal(); }));
    ran.Wait();
  }
  // Waiting again, or for a thread never launched, returns at once.
  first.WaitUntilStarted();
  base::Thread idle("Idle");
  idle.WaitUntilStarted();
  EXPECT_FALSE(idle.IsRunning());
}

TEST(ThreadTest, AThreadLaunchedAndNeverWaitedForStillStops) {
  // Stopped, or destroyed, before anyone waited for its loop: it ends all
  // the same.
  for (int i = 0; i < 20; ++i) {
    // Repeated because the outcome depends on how far the new thread has come when the stop
    // arrives.
    base::Thread stopped("Stopped");
    ASSERT_TRUE(stopped.Launch(base::Thread::Options()));
    stopped.Stop();
    EXPECT_FALSE(stopped.IsRunning());
    // No Stop() call: leaving the scope has to end this one.
    base::Thread dropped("Dropped");
    ASSERT_TRUE(dropped.Launch(base::Thread::Options()));
  }
}

TEST(WaitableEventTest, ManualAndAutoReset) {
  // The first argument asks for manual reset, the second sets the initial state. A manual event
  // stays set however often it is looked at, until Reset().
  base::WaitableEvent manual(true, false);
  EXPECT_FALSE(manual.IsSignaled());
  manual.Signal();
  EXPECT_TRUE(manual.IsSignaled());
  EXPECT_TRUE(manual.IsSignaled());
  manual.Reset();
  EXPECT_FALSE(manual.TimedWait(base::TimeDelta::FromMilliseconds(1)));

  // Starts set. The first successful wait uses the signal up, so the next look finds it clear.
  base::WaitableEvent automatic(false, true);
  EXPECT_TRUE(automatic.TimedWait(base::TimeDelta::FromMilliseconds(1)));
  EXPECT_FALSE(automatic.IsSignaled());
}

TEST(WaitableEventTest, WakesAWaiterOnAnotherThread) {
  base::Thread thread("Signaller");
  ASSERT_TRUE(thread.Start());
  base::WaitableEvent event(false, false);
  // Stored before Signal(), so a waiter that returns must see true; false would mean that Wait()
  // came back early.
  std::atomic<bool> set_before_signal{false};
  thread.message_loop()->PostDelayedTask(
      FROM_HERE,
      [&] {
        set_before_signal = true;
        event.Signal();
      },
      5);
  // The 5 ms delay makes it likely that this thread is already waiting. If the signal comes first
  // it stays set, and the wait returns at once.
  event.Wait();
  EXPECT_TRUE(set_before_signal);
}

class Receiver {
 public:
  void OnResult(int code, const std::string& text) {
    ++calls;
    last = std::to_string(code) + text;
  }
  int calls = 0;
  std::string last;
};

TEST(CallbackTest, RunsWithArgumentsOrWithCopiesBoundBeforehand) {
  Receiver receiver;
  // Holds the receiver by reference, so the copies put into both callbacks below add to the same
  // call count.
  auto to_receiver = [&receiver](int code, const std::string& text) {
    receiver.OnResult(code, text);
  };
  base::OnceCallback<void(int, const std::string&)> direct = to_receiver;
  // Run() is called on an rvalue: a once callback is used up by running.
  std::move(direct).Run(7, "ok");
  EXPECT_EQ(1, receiver.calls);
  EXPECT_EQ("7ok", receiver.last);

  std::string go = "go";
  // Bind() stores both arguments and leaves a closure that takes none.
  base::OnceClosure bound =
      base::OnceCallback<void(int, const std::string&)>(to_receiver).Bind(8, go);
  go = "changed";  // The closure holds its own copy.
  std::move(bound).Run();
  EXPECT_EQ(2, receiver.calls);
  EXPECT_EQ("8go", receiver.last);
}

class Observer {
 public:
  virtual ~Observer() = default;
  virtual void Notify() = 0;
};

class SelfRemovingObserver : public Observer {
 public:
  SelfRemovingObserver(ObserverList<Observer>* list, Observer* victim)
      : list_(list), victim_(victim) {}
  // Changes the list while it is being walked. With a null victim only the observer itself is
  // removed.
  void Notify() override {
    ++calls;
    list_->RemoveObserver(this);
    if (victim_) list_->RemoveObserver(victim_);
  }
  int calls = 0;

 private:
  ObserverList<Observer>* list_;
  Observer* victim_;
};

class CountingObserver : public Observer {
 public:
  void Notify() override { ++calls; }
  int calls = 0;
};

TEST(ObserverListTest, RemovalDuringNotificationIsSafe) {
  ObserverList<Observer> list;
  // The order of adding matters: "later" must follow the remover so that it is taken out before
  // its turn, and "before" shows that earlier entries are not disturbed.
  CountingObserver later;
  SelfRemovingObserver remover(&list, &later);
  CountingObserver before;
  list.AddObserver(&before);
  list.AddObserver(&remover);
  list.AddObserver(&later);
  FOR_EACH_OBSERVER(Observer, list, Notify());
  EXPECT_EQ(1, before.calls);
  EXPECT_EQ(1, remover.calls);
  EXPECT_EQ(0, later.calls);  // Removed before its turn.
  // Three were added and two removed during the walk, so one is left.
  EXPECT_EQ(1u, list.size());
  FOR_EACH_OBSERVER(Observer, list, Notify());
  EXPECT_EQ(2, before.calls);
  EXPECT_EQ(1, remover.calls);
}

// A second entry for the same pointer would make the count 2.
TEST(ObserverListTest, AddingTwiceIsIgnored) {
  ObserverList<Observer> list;
  CountingObserver obs;
  list.AddObserver(&obs);
  list.AddObserver(&obs);
  FOR_EACH_OBSERVER(Observer, list, Notify());
  EXPECT_EQ(1, obs.calls);
  EXPECT_TRUE(list.HasObserver(&obs));
}

// Counts its own lifetimes. The constructor count is atomic because racing threads could construct
// at once; the other changes only when the exit manager goes, after the threads have stopped.
struct Lazy {
  Lazy() { ++created; }
  ~Lazy() { ++deleted; }
  static std::atomic<int> created;
  static int deleted;
};
std::atomic<int> Lazy::created{0};
int Lazy::deleted = 0;

TEST(SingletonTest, CreatedOnceUnderRaceAndDestroyedAtExit) {
  Lazy::created = 0;
  Lazy::deleted = 0;
  {
    base::AtExitManager exit_manager;
    std::vector<std::unique_ptr<base::Thread> > threads;
    std::atomic<Lazy*> seen[8];
    // Manual reset, so one Signal() frees all eight threads and their first calls to get() fall
    // close together.
    base::WaitableEvent go(true, false);
    for (int i = 0; i < 8; ++i) {
      threads.push_back(std::make_unique<base::Thread>("S" + std::to_string(i)));
      ASSERT_TRUE(threads.back()->Start());
      // The index is captured by value, as the loop goes on changing it while the tasks wait; the
      // rest is shared by reference.
      threads.back()->message_loop()->PostTask(FROM_HERE, [&, i] {
        go.Wait();
        seen[i] = Singleton<Lazy>::get();
      });
    }
    go.Signal();
    // Stop() runs what is queued and joins, so all eight slots are filled before they are
    // compared.
    for (auto& t : threads) t->Stop();
    EXPECT_EQ(1, Lazy::created.load());
    for (auto& s : seen) EXPECT_EQ(seen[0].load(), s.load());
    EXPECT_EQ(0, Lazy::deleted);
  }
  // The end of the exit manager's scope destroyed the instance. GetIfExists() then reports null
  // and does not build a new one.
  EXPECT_EQ(1, Lazy::deleted);
  EXPECT_EQ(nullptr, Singleton<Lazy>::GetIfExists());
}

TEST(AtExitManagerTest, RunsCallbacksLastFirst) {
  std::vector<int> order;
  {
    base::AtExitManager manager;
    // Registration is static and goes to the manager alive in this scope, whose destruction runs
    // the callbacks.
    base::AtExitManager::RegisterTask([&] { order.push_back(1); });
    base::AtExitManager::RegisterTask([&] { order.push_back(2); });
  }
  EXPECT_EQ((std::vector<int>{2, 1}), order);
}

}  // namespace

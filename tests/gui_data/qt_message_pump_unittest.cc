// Thread 0 on Qt's event loop: order of posts, delayed tasks, nested loops
// (Qt's and the message loop's), Quit, Qt events between floods of tasks,
// and posts after the end.

#include "brindle/shell/qt_message_pump.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/message_loop_proxy.h"
#include "base/once_closure.h"
#include "core/runtime/brindle_thread.h"
#include "tests/gui_common/gui_test.h"

namespace gui_test {
namespace {

// Checks message loop tasks against Qt's event loop by posting closures that write to a test's
// locals, then looking at what ran and in which order. The test body runs on the loop's own
// thread, so a posted task waits until the body enters RunUntil, RunPending, Run or a Qt exec().
// That is why tasks can change those locals without a lock, except where a second thread reads
// them as well. Closures capture by reference, so the locals have to outlive the tasks.
class QtMessagePumpTest : public QtLoopTest {
 protected:
  void Post(base::OnceClosure closure) { loop()->PostTask(FROM_HERE, std::move(closure)); }
};

TEST_F(QtMessagePumpTest, PostsOfEachThreadRunInTheirOrder) {
  const int kThreads = 4;
  const int kPerThread = 2000;
  std::vector<std::vector<int> > seen(kThreads);
  int ran = 0;
  scoped_refptr<base::MessageLoopProxy> proxy = loop()->message_loop_proxy();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop changes it while the new thread is starting.
    threads.emplace_back([&, t]() {
      for (int i = 0; i < kPerThread; ++i) {
        // Half through the thread table, half through the loop's proxy.
        base::OnceClosure task = [&seen, &ran, t, i]() {
          seen[t].push_back(i);
          ++ran;
        };
        // Each thread alternates routes (0 by proxy, 1 by the table, 2 by proxy), so the sorted
        // check below also fails if one route overtakes the other.
        if (i % 2)
          BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, std::move(task));
        else
          proxy->PostTask(FROM_HERE, std::move(task));
      }
    });
  }
  // The loop does not run during the joins, so all 4 * 2000 = 8000 tasks are posted before
  // RunUntil starts waiting for them.
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(RunUntil([&]() { return ran == kThreads * kPerThread; }));
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(static_cast<size_t>(kPerThread), seen[t].size());
    EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end())) << "thread " << t;
  }
}

// Each post finds the loop idle and running, so each sends a wake-up of its
// own across threads while the pump's thread handles the last one.
TEST_F(QtMessagePumpTest, PostsFromAnotherThreadWakeTheRunningLoopEachTime) {
  const int kPosts = 200;
  std::mutex mutex;
  std::condition_variable turn;
  int ran = 0;            // guarded by |mutex|
  bool given_up = false;  // guarded by |mutex|
  std::vector<std::string> seen;
  std::thread poster([&]() {
    for (int i = 0; i < kPosts; ++i) {
      {
        std::unique_lock<std::mutex> hold(mutex);
        // Post i waits until task i - 1 has run; post 0 passes at once, as ran is 0.
        turn.wait(hold, [&]() { return ran == i || given_up; });
        if (given_up) return;
      }
      auto text = std::make_unique<std::string>("post " + std::to_string(i));
      BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, [&, text = std::move(text)]() {
        seen.push_back(*text);
        std::lock_guard<std::mutex> hold(mutex);
        ++ran;
        turn.notify_one();
      });
    }
  });
  const bool all_ran = RunUntil([&]() {
    std::lock_guard<std::mutex> hold(mutex);
    return ran == kPosts;
  });
  {
    // Releases a poster still waiting for a task that did not run; otherwise join() would block.
    // Both come before the ASSERT, which returns from the test, and destroying a joinable
    // std::thread ends the program.
    std::lock_guard<std::mutex> hold(mutex);
    given_up = true;
    turn.notify_one();
  }
  poster.join();
  ASSERT_TRUE(all_ran);
  ASSERT_EQ(static_cast<size_t>(kPosts), seen.size());
  EXPECT_EQ("post 0", seen.front());
  EXPECT_EQ("post " + std::to_string(kPosts - 1), seen.back());
}

TEST_F(QtMessagePumpTest, DelayedTasksRunAfterTheirDelayTiesInPostOrder) {
  std::vector<int> order;
  std::vector<base::TimeTicks> ran_at(6);
  // Taken before the first post, so no delay can have started earlier and a task run on time
  // measures at least 20 ms.
  const base::TimeTicks posted = base::TimeTicks::Now();
  for (int i = 0; i < 5; ++i) {
    loop()->PostDelayedTask(FROM_HERE, base::OnceClosure([&, i]() {
                              order.push_back(i);
                              ran_at[i] = base::TimeTicks::Now();
                            }),
                            20);
  }
  // An immediate task posted after them runs first.
  Post([&]() { order.push_back(5); });
  ASSERT_TRUE(RunUntil([&]() { return order.size() == 6; }));
  EXPECT_EQ(std::vector<int>({5, 0, 1, 2, 3, 4}), order);
  for (int i = 0; i < 5; ++i)
    EXPECT_GE((ran_at[i] - posted).InMilliseconds(), 20) << "task " << i << " ran early";
}

TEST_F(QtMessagePumpTest, TasksRunInsideQtsNestedLoops) {
  std::vector<std::string> log;
  // A modal dialog opened by a task: tasks posted meanwhile run in its loop.
  Post([&]() {
    QDialog dialog;
    // Posted before exec() blocks, and the only thing that closes the dialog: if the nested loop
    // ran no tasks, exec() would not return. The reference to the dialog holds because exec()
    // returns only after accept().
    Post([&]() {
      log.push_back("inside the dialog");
      dialog.accept();
    });
    log.push_back(dialog.exec() == QDialog::Accepted ? "accepted" : "rejected");
  });
  ASSERT_TRUE(RunUntil([&]() { return log.size() == 2; }));
  // A bare nested event loop outside any Run of the message loop.
  QEventLoop nested;
  Post([&]() {
    log.push_back("inside a bare loop");
    nested.exit();
  });
  // The task has to run within this call, since an exit() made before exec() has no effect on it.
  nested.exec();
  EXPECT_EQ(std::vector<std::string>({"inside the dialog", "accepted", "inside a bare loop"}), log);
}

TEST_F(QtMessagePumpTest, QuitFromATaskEndsTheInnermostRun) {
  std::vector<std::string> log;
  Post([&]() {
    log.push_back("outer");
    // A nested Run ended by a task of its own.
    Post([&]() {
      log.push_back("nested quits");
      MessageLoop::current()->QuitNow();
      // Posted after QuitNow, so neither the nested Run nor the outer one, which quits right after
      // it, may pick it up; RunPending does.
      Post([&]() { log.push_back("left for the next run"); });
    });
    MessageLoop::current()->Run();
    log.push_back("nested returned");
    MessageLoop::current()->QuitNow();
  });
  loop()->Run();
  EXPECT_EQ(std::vector<std::string>({"outer", "nested quits", "nested returned"}), log);
  RunPending();
  EXPECT_EQ("left for the next run", log.back());
}

// Notes how far the counter had got when a User event arrived; seen_at stays -1 until then. The
// counter is not owned and must outlive the receiver.
class CountingReceiver : public QObject {
 public:
  explicit CountingReceiver(const int* counter) : counter_(counter) {}
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    seen_at = *counter_;
    return true;
  }
  int seen_at = -1;

 private:
  const int* counter_;
};

TEST_F(QtMessagePumpTest, AQtEventQueuedBehindAFloodIsHandledBeforeItEnds) {
  const int kTasks = 100000;
  int ran = 0;
  for (int i = 0; i < kTasks; ++i) Post([&ran]() { ++ran; });
  CountingReceiver receiver(&ran);
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  ASSERT_TRUE(RunUntil([&]() { return ran == kTasks; }));
  // Checked first because -1, no event at all, would pass the comparison below. A value of 100000
  // would mean the event waited for the whole flood.
  ASSERT_NE(-1, receiver.seen_at);
  EXPECT_LT(receiver.seen_at, kTasks);
}

TEST_F(QtMessagePumpTest, PostsAfterTheEndAreRefused) {
  // Taken while the loop still exists; the reference keeps the proxy usable after EndUiThread.
  scoped_refptr<base::MessageLoopProxy> proxy = loop()->message_loop_proxy();
  bool ran = false;
  std::shared_ptr<int> held = std::make_shared<int>(0);
  // The closure's copy raises the use count to 2. It drops back to 1 only when the closure is
  // destroyed, which shows whether an unrun task was freed.
  Post([&ran, held]() { ran = true; });
  EndUiThread();
  EXPECT_FALSE(ran);
  EXPECT_EQ(1, held.use_count()) << "a task left unrun was not deleted";

  EXPECT_FALSE(BrindleThread::PostTask(BrindleThread::UI, FROM_HERE,
                                       base::OnceClosure([&ran, held]() { ran = true; })));
  EXPECT_FALSE(proxy->PostTask(FROM_HERE, base::OnceClosure([&ran, held]() { ran = true; })));
  EXPECT_EQ(1, held.use_count()) << "a refused task was kept";
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace gui_test

#ifndef BRINDLE_SHELL_QT_MESSAGE_PUMP_H_
#define BRINDLE_SHELL_QT_MESSAGE_PUMP_H_

// Thread 0 on Qt's event loop.
//
// QtMessagePump runs a MessageLoop's tasks from Qt's event dispatching: a
// post from any thread sends at most one wake-up event to the pump's thread;
// delayed tasks wake it through one single-shot timer. A wake-up runs a
// slice of tasks bounded in count and time; a slice cut short goes on from a
// zero-delay timer, behind what Qt has due by then (timers, input,
// painting), and wake-ups meanwhile wait for it, so that one turn of Qt's
// loop runs at most one full slice while the data layer floods the loop. Tasks also
// run inside Qt's own nested loops (modal dialogs, menus, drag and drop),
// since those dispatch the same events. Run is a nestable QEventLoop.
//
// QtUiThread makes the program's thread-0 loop on it:
//
//   QApplication app(argc, argv);
//   QtUiThread ui_thread;         // MessageLoop on the pump, BrindleThread::UI
//   ui_thread.loop()->Run();      // until MessageLoop::current()->Quit()

#include <atomic>
#include <memory>
#include <vector>

#include "base/basictypes.h"
#include "base/message_loop.h"
#include "base/message_pump.h"
#include "base/time.h"

class BrindleThread;
class QEventLoop;
class QObject;
class QTimer;

class QtMessagePump : public base::MessagePump, public MessageLoop::DestructionObserver {
 public:
  // How much one wake-up may run before it lets Qt dispatch other events.
  struct SliceLimits {
    int max_tasks = 100;
    // A turn of the loop holds one slice besides a paint and the input
    // (together a millisecond or two while the photo grid scrolls), and the
    // slice may run past its time by the task under way then (a part of a
    // data hand-over, about a millisecond): two milliseconds keep the whole
    // turn far inside the ten a scroll step may take, also while the data
    // layer floods the loop with a cold cache's records and thumbnails.
    base::TimeDelta max_time = base::TimeDelta::FromMilliseconds(2);
  };

  // Made on the thread whose Qt events it uses; needs a QCoreApplication.
  QtMessagePump();
  explicit QtMessagePump(const SliceLimits& limits);

  // Lets Qt's dispatching run |loop|'s tasks also outside Run (in Qt's own
  // event loops); the pump lets go of the loop when the loop is destroyed.
  void Attach(MessageLoop* loop);

  // base::MessagePump.
  void Run(Delegate* delegate) override;
  void Quit() override;
  void ScheduleWork() override;
  void ScheduleDelayedWork(const base::TimeTicks& delayed_work_time) override;

  // MessageLoop::DestructionObserver.
  void WillDestroyCurrentMessageLoop() override;

 private:
  class WakeUpReceiver;
  struct RunState {
    QEventLoop* event_loop = nullptr;
    bool quit = false;
  };

  ~QtMessagePump() override;

  void OnWakeUp();
  // Runs one slice of work; one cut short by the limits goes on from
  // |resume_|.
  void DoSlice();
  void SetTimer(const base::TimeTicks& due);

  const SliceLimits limits_;
  std::unique_ptr<WakeUpReceiver> receiver_;
  std::unique_ptr<QTimer> timer_;
  base::TimeTicks timer_due_;
  // Zero-delay, single-shot: the rest of a slice cut short.
  std::unique_ptr<QTimer> resume_;
  std::atomic<bool> wake_up_pending_{false};
  Delegate* delegate_ = nullptr;
  MessageLoop* attached_loop_ = nullptr;
  // The running Runs, innermost last.
  std::vector<RunState*> runs_;

  DISALLOW_COPY_AND_ASSIGN(QtMessagePump);
};

// The program's thread 0: a MessageLoop on a QtMessagePump on the calling
// thread, entered in the thread table as BrindleThread::UI. Posts to thread
// 0 after it is gone are refused. Needs a QCoreApplication.
class QtUiThread {
 public:
  QtUiThread();
  explicit QtUiThread(const QtMessagePump::SliceLimits& limits);
  // Leaves the thread table first, then ends the loop (tasks not run are
  // deleted).
  ~QtUiThread();

  MessageLoop* loop() { return loop_.get(); }

 private:
  std::unique_ptr<MessageLoop> loop_;
  std::unique_ptr<BrindleThread> thread_;

  DISALLOW_COPY_AND_ASSIGN(QtUiThread);
};

#endif  // BRINDLE_SHELL_QT_MESSAGE_PUMP_H_

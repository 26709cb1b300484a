#ifndef BASE_MESSAGE_LOOP_H_
#define BASE_MESSAGE_LOOP_H_

#include <deque>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/location.h"
#include "base/lock.h"
#include "base/message_loop_proxy.h"
#include "base/message_pump.h"
#include "base/observer_list.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/time.h"

namespace base {
namespace internal {

// Drops one reference when destroyed (ReleaseSoon's hold on its object).
struct ReleaseDeleter {
  template <class T>
  void operator()(const T* object) const {
    object->Release();
  }
};

}  // namespace internal
}  // namespace base

// A thread's task queue. Closures posted from any thread run on the loop's
// own thread, immediate ones in post order, delayed ones in due order (ties
// in post order). Closures not run when the loop is destroyed are destroyed
// unrun.
class MessageLoop : public base::MessagePump::Delegate {
 public:
  enum Type { TYPE_DEFAULT, TYPE_UI, TYPE_IO };

  class DestructionObserver {
   public:
    virtual void WillDestroyCurrentMessageLoop() = 0;

   protected:
    virtual ~DestructionObserver() = default;
  };

  // Told, on the loop's thread, of each task just before and just after it
  // runs, with where it was posted from (tracing, benchmarks naming what
  // took the thread's time). An observer may remove itself while told.
  class TaskObserver {
   public:
    virtual void WillRunTask(const tracked_objects::Location& posted_from) = 0;
    virtual void DidRunTask(const tracked_objects::Location& posted_from) = 0;

   protected:
    virtual ~TaskObserver() = default;
  };

  explicit MessageLoop(Type type = TYPE_DEFAULT);
  // A loop driven by a pump of the caller's (network thread, GUI adapter).
  explicit MessageLoop(scoped_refptr<base::MessagePump> pump, Type type = TYPE_DEFAULT);
  ~MessageLoop() override;

  // The calling thread's loop, or null.
  static MessageLoop* current();

  void PostTask(const tracked_objects::Location& from_here, base::OnceClosure closure);
  void PostDelayedTask(const tracked_objects::Location& from_here, base::OnceClosure closure,
                       int64 delay_ms);
  // Never run inside a nested loop: held back until the outermost loop runs.
  void PostNonNestableTask(const tracked_objects::Location& from_here, base::OnceClosure closure);
  void PostNonNestableDelayedTask(const tracked_objects::Location& from_here,
                                  base::OnceClosure closure, int64 delay_ms);

  // Deletes |object| when run. Never run (the loop ended first), the object
  // is left alone: its owner may no longer be there to delete it safely.
  template <class T>
  void DeleteSoon(const tracked_objects::Location& from_here, const T* object) {
    PostNonNestableTask(from_here, [object] { delete object; });
  }
  // Drops one reference of |object| when run, or when destroyed unrun (the
  // loop ended first), rather than leaking it.
  template <class T>
  void ReleaseSoon(const tracked_objects::Location& from_here, const T* object) {
    PostNonNestableTask(from_here, [held = std::unique_ptr<const T, base::internal::ReleaseDeleter>(
                                        object)]() mutable { held.reset(); });
  }

  // Runs until Quit/QuitNow. May be called from a task (a nested loop).
  void Run();
  // Runs what is pending now (due delayed tasks too), then returns.
  void RunAllPending();
  // Quits the innermost Run once no immediate or due work is left.
  // Must be called on the loop's thread.
  void Quit();
  // Quits the innermost Run after the task now running.
  void QuitNow();

  void SetNestableTasksAllowed(bool allowed);
  bool NestableTasksAllowed() const { return nestable_tasks_allowed_; }
  bool IsNested() const { return run_depth_ > 1; }

  Type type() const { return type_; }
  void set_thread_name(const std::string& name) { thread_name_ = name; }
  const std::string& thread_name() const { return thread_name_; }

  scoped_refptr<base::MessageLoopProxy> message_loop_proxy() { return proxy_; }
  base::MessagePump* pump() { return pump_.get(); }

  void AddDestructionObserver(DestructionObserver* observer);
  void RemoveDestructionObserver(DestructionObserver* observer);

  // On the loop's thread only.
  void AddTaskObserver(TaskObserver* observer);
  void RemoveTaskObserver(TaskObserver* observer);

  // A closure that quits the loop it runs on.
  static base::OnceClosure QuitClosure() {
    return [] { MessageLoop::current()->Quit(); };
  }

  // MessagePump::Delegate.
  bool DoWork() override;
  bool DoDelayedWork(base::TimeTicks* next_delayed_work_time) override;
  bool DoIdleWork() override;

 private:
  friend class base::MessageLoopProxy;

  struct PendingTask {
    base::OnceClosure task;
    tracked_objects::Location posted_from;
    base::TimeTicks delayed_run_time;
    int sequence_num;
    bool nestable;
    // Later due time (or, at equal times, later sequence) sorts lower.
    bool operator<(const PendingTask& other) const {
      if (delayed_run_time != other.delayed_run_time)
        return delayed_run_time > other.delayed_run_time;
      return sequence_num > other.sequence_num;
    }
  };

  struct RunState {
    int run_depth;
    bool quit_received;
  };

  void Init();
  void AddToIncomingQueue(const tracked_objects::Location& from_here, base::OnceClosure task,
                          int64 delay_ms, bool nestable);
  void ReloadWorkQueue();
  void RunTask(PendingTask pending);
  bool DeferOrRunPendingTask(PendingTask pending);
  bool ProcessNextDelayedNonNestableTask();
  // Destroys every queued closure unrun; returns true when any was destroyed.
  bool DeletePendingTasks();
  void RunInternal();
  // Runs a (possibly nested) loop; |quit_when_idle| makes it return once idle.
  void RunWithState(bool quit_when_idle);

  Type type_;
  scoped_refptr<base::MessagePump> pump_;
  scoped_refptr<base::MessageLoopProxy> proxy_;
  std::string thread_name_;

  base::Lock incoming_lock_;
  std::deque<PendingTask> incoming_queue_;  // Guarded by incoming_lock_.
  int next_sequence_num_ = 0;               // Guarded by incoming_lock_.

  std::deque<PendingTask> work_queue_;
  std::priority_queue<PendingTask> delayed_work_queue_;
  std::deque<PendingTask> deferred_non_nestable_work_queue_;

  RunState* state_ = nullptr;
  int run_depth_ = 0;
  bool nestable_tasks_allowed_ = true;
  ObserverList<DestructionObserver> destruction_observers_;
  ObserverList<TaskObserver> task_observers_;

  DISALLOW_COPY_AND_ASSIGN(MessageLoop);
};

typedef MessageLoop MessageLoopForIO;
typedef MessageLoop MessageLoopForUI;

#endif  // BASE_MESSAGE_LOOP_H_

/*
 * Runs posted closures on the thread that created the loop. Posts from any thread go into
 * incoming_queue_ under incoming_lock_, and the loop's thread swaps them in batches into
 * work_queue_, which needs no lock. From there DoWork runs a task, files it by due time in
 * delayed_work_queue_, or defers a non-nestable one until the nested run is over. RunWithState
 * keeps a stack of run states, so Quit acts on the innermost run. MessageLoopProxy forwards posts
 * until the destructor detaches it, and refuses them afterwards.
 */
#include "base/message_loop.h"

#include <utility>

#include "base/logging.h"

namespace {

thread_local MessageLoop* g_current_loop = nullptr;

// Moves the top out of a priority queue and pops it. Moving leaves the due
// time and sequence in place, so the heap order holds until the pop.
template <class Queue>
typename Queue::value_type TakeTop(Queue* queue) {
  // top() gives a const reference, so the cast is what allows a move instead of a copy. The pop
  // must follow at once, since the element left behind is hollow.
  typename Queue::value_type top = std::move(const_cast<typename Queue::value_type&>(queue->top()));
  queue->pop();
  return top;
}

}  // namespace

MessageLoop::MessageLoop(Type type) : type_(type), pump_(new base::MessagePumpDefault) { Init(); }

MessageLoop::MessageLoop(scoped_refptr<base::MessagePump> pump, Type type)
    : type_(type), pump_(std::move(pump)) {
  Init();
}

void MessageLoop::Init() {
  CHECK(!g_current_loop) << "should only have one message loop per thread";
  g_current_loop = this;
  proxy_ = new base::MessageLoopProxy(this);
}

// The order matters: observers are told while the proxy still accepts posts, then the proxy is
// detached, then the remaining tasks are deleted. Those tasks are destroyed without being run.
MessageLoop::~MessageLoop() {
  CHECK(this == g_current_loop);
  CHECK(!state_);

  FOR_EACH_OBSERVER(DestructionObserver, destruction_observers_, WillDestroyCurrentMessageLoop());

  // From here on posts through the proxy are refused.
  proxy_->Detach();

  // Deleting a task may post another (its destructor releases an object that
  // posts); keep deleting for a bounded number of rounds.
  bool did_work = false;
  // One round empties all queues, so a round that finds nothing proves that the deletions before
  // it posted nothing new.
  for (int i = 0; i < 100; ++i) {
    did_work = DeletePendingTasks();
    if (!did_work) break;
  }
  CHECK(!did_work) << "tasks kept posting while the loop was being destroyed";

  // Cleared last, so the destructors of deleted tasks can still reach this loop through current().
  g_current_loop = nullptr;
}

// static
MessageLoop* MessageLoop::current() { return g_current_loop; }

void MessageLoop::AddDestructionObserver(DestructionObserver* observer) {
  destruction_observers_.AddObserver(observer);
}

void MessageLoop::RemoveDestructionObserver(DestructionObserver* observer) {
  destruction_observers_.RemoveObserver(observer);
}

void MessageLoop::AddTaskObserver(TaskObserver* observer) {
  DCHECK(this == current());
  task_observers_.AddObserver(observer);
}

void MessageLoop::RemoveTaskObserver(TaskObserver* observer) {
  DCHECK(this == current());
  task_observers_.RemoveObserver(observer);
}

void MessageLoop::PostTask(const tracked_objects::Location& from_here, base::OnceClosure closure) {
  AddToIncomingQueue(from_here, std::move(closure), 0, true);
}

void MessageLoop::PostDelayedTask(const tracked_objects::Location& from_here,
                                  base::OnceClosure closure, int64 delay_ms) {
  AddToIncomingQueue(from_here, std::move(closure), delay_ms, true);
}

void MessageLoop::PostNonNestableTask(const tracked_objects::Location& from_here,
                                      base::OnceClosure closure) {
  AddToIncomingQueue(from_here, std::move(closure), 0, false);
}

void MessageLoop::PostNonNestableDelayedTask(const tracked_objects::Location& from_here,
                                             base::OnceClosure closure, int64 delay_ms) {
  AddToIncomingQueue(from_here, std::move(closure), delay_ms, false);
}

void MessageLoop::AddToIncomingQueue(const tracked_objects::Location& from_here,
                                     base::OnceClosure task, int64 delay_ms, bool nestable) {
  CHECK(delay_ms >= 0) << "delay should not be negative";
  PendingTask pending;
  pending.task = std::move(task);
  pending.posted_from = from_here;
  pending.nestable = nestable;
  // A delay of 0 leaves the due time null, which DoWork takes to mean that the task may run at
  // once.
  if (delay_ms > 0) {
    pending.delayed_run_time = base::TimeTicks::Now() + base::TimeDelta::FromMilliseconds(delay_ms);
  }
  scoped_refptr<base::MessagePump> pump;
  {
    base::AutoLock lock(incoming_lock_);
    // Numbered under the same lock as the append, so the numbers follow the order in the queue
    // whichever threads post.
    pending.sequence_num = next_sequence_num_++;
    bool was_empty = incoming_queue_.empty();
    incoming_queue_.push_back(std::move(pending));
    if (!was_empty) return;  // Someone else already scheduled the pump.
    // Once the lock is released, the loop's thread may run the task and even destroy the loop. The
    // local reference keeps the pump alive for the call below.
    pump = pump_;
  }
  pump->ScheduleWork();
}

void MessageLoop::ReloadWorkQueue() {
  if (!work_queue_.empty()) return;
  base::AutoLock lock(incoming_lock_);
  if (incoming_queue_.empty()) return;
  // Taking the whole batch costs one lock. work_queue_ is empty here, so the swap leaves
  // incoming_queue_ empty, and the next post sees that and wakes the pump again.
  work_queue_.swap(incoming_queue_);
}

void MessageLoop::RunTask(PendingTask pending) {
  // The closure (and what it captured) is destroyed once it has run.
  if (task_observers_.size() == 0) {
    std::move(pending.task).Run();
    return;
  }
  FOR_EACH_OBSERVER(TaskObserver, task_observers_, WillRunTask(pending.posted_from));
  std::move(pending.task).Run();
  FOR_EACH_OBSERVER(TaskObserver, task_observers_, DidRunTask(pending.posted_from));
}

// Returns true only if the task ran. A run depth of 1 is the outermost Run; a non-nestable task
// met at depth 2 or more waits in the deferred queue until DoIdleWork finds the depth back at 1.
bool MessageLoop::DeferOrRunPendingTask(PendingTask pending) {
  if (pending.nestable || run_depth_ <= 1) {
    RunTask(std::move(pending));
    return true;
  }
  deferred_non_nestable_work_queue_.push_back(std::move(pending));
  return false;
}

// Runs at most one task per call. With a delayed task, a non-nestable one and a plain one queued
// during a nested run, the first two are only moved to their queues, the third runs and the result
// is true. False means that nothing ran.
bool MessageLoop::DoWork() {
  if (!nestable_tasks_allowed_) return false;
  for (;;) {
    ReloadWorkQueue();
    if (work_queue_.empty()) break;
    do {
      PendingTask pending = std::move(work_queue_.front());
      work_queue_.pop_front();
      if (!pending.delayed_run_time.is_null()) {
        base::TimeTicks run_time = pending.delayed_run_time;
        // Must be worked out before the push, after which the new task could itself be the top.
        // The pump needs a new wake time only if this task is due before all others.
        bool first =
            delayed_work_queue_.empty() || run_time < delayed_work_queue_.top().delayed_run_time;
        delayed_work_queue_.push(std::move(pending));
        if (first) pump_->ScheduleDelayedWork(run_time);
      } else if (DeferOrRunPendingTask(std::move(pending))) {
        return true;
      }
    } while (!work_queue_.empty());
  }
  return false;
}

// Runs at most one due task and reports when the next is due; a null time means that no delayed
// task is left. While nested tasks are not allowed nothing runs, but the time is still reported.
bool MessageLoop::DoDelayedWork(base::TimeTicks* next_delayed_work_time) {
  if (!nestable_tasks_allowed_ || delayed_work_queue_.empty()) {
    *next_delayed_work_time = delayed_work_queue_.empty()
                                  ? base::TimeTicks()
                                  : delayed_work_queue_.top().delayed_run_time;
    return false;
  }
  base::TimeTicks next_run_time = delayed_work_queue_.top().delayed_run_time;
  if (next_run_time > base::TimeTicks::Now()) {
    *next_delayed_work_time = next_run_time;
    return false;
  }
  // The next due time is read before the task runs, because the task may start a nested run that
  // changes the queue.
  PendingTask pending = TakeTop(&delayed_work_queue_);
  *next_delayed_work_time =
      delayed_work_queue_.empty() ? base::TimeTicks() : delayed_work_queue_.top().delayed_run_time;
  return DeferOrRunPendingTask(std::move(pending));
}

// Takes one task from the deferred queue, oldest first, and only outside nested runs.
bool MessageLoop::ProcessNextDelayedNonNestableTask() {
  if (run_depth_ > 1 || deferred_non_nestable_work_queue_.empty()) return false;
  PendingTask pending = std::move(deferred_non_nestable_work_queue_.front());
  deferred_non_nestable_work_queue_.pop_front();
  RunTask(std::move(pending));
  return true;
}

bool MessageLoop::DoIdleWork() {
  if (ProcessNextDelayedNonNestableTask()) return true;
  // Reached only when no deferred task was run, so a requested quit waits for those as well.
  // RunAllPending sets the flag from the start and therefore ends at the first idle moment.
  if (state_ && state_->quit_received) pump_->Quit();
  return false;
}

void MessageLoop::RunInternal() {
  CHECK(this == current());
  pump_->Run(this);
}

void MessageLoop::Run() { RunWithState(false); }

void MessageLoop::RunAllPending() { RunWithState(true); }

// The state lives on this stack frame, and state_ points to the innermost one. A RunAllPending
// inside Run works at depth 2; afterwards the depth is 1 again and the outer quit_received is
// untouched.
void MessageLoop::RunWithState(bool quit_when_idle) {
  RunState state;
  state.run_depth = run_depth_ + 1;
  state.quit_received = quit_when_idle;
  RunState* previous = state_;
  state_ = &state;
  run_depth_ = state.run_depth;
  RunInternal();
  state_ = previous;
  run_depth_ = previous ? previous->run_depth : 0;
}

void MessageLoop::Quit() {
  CHECK(current() == this);
  if (state_) {
    // Only a mark: queued tasks go on running until DoIdleWork sees it. QuitNow tells the pump
    // directly and does not wait for idle.
    state_->quit_received = true;
  } else {
    NOTREACHED() << "Must be inside Run to call Quit";
  }
}

void MessageLoop::QuitNow() {
  CHECK(current() == this);
  if (state_) {
    pump_->Quit();
  } else {
    NOTREACHED() << "Must be inside Run to call Quit";
  }
}

void MessageLoop::SetNestableTasksAllowed(bool allowed) {
  if (nestable_tasks_allowed_ != allowed) {
    nestable_tasks_allowed_ = allowed;
    // Tasks may have piled up while DoWork refused to run them, and a post to a queue that is not
    // empty does not wake the pump, so it has to be woken here.
    if (allowed) pump_->ScheduleWork();
  }
}

bool MessageLoop::DeletePendingTasks() {
  bool did_work = false;
  // Take everything out first: deleting a task may post to this loop.
  std::deque<PendingTask> doomed;
  {
    // Held only for the swap. A closure destroyed under this lock could post to the loop and block
    // on the same non-recursive mutex.
    base::AutoLock lock(incoming_lock_);
    doomed.swap(incoming_queue_);
  }
  for (auto& p : work_queue_) doomed.push_back(std::move(p));
  work_queue_.clear();
  for (auto& p : deferred_non_nestable_work_queue_) doomed.push_back(std::move(p));
  deferred_non_nestable_work_queue_.clear();
  while (!delayed_work_queue_.empty()) doomed.push_back(TakeTop(&delayed_work_queue_));
  for (auto& p : doomed) {
    did_work = true;
    p.task.Reset();
  }
  return did_work;
}

namespace base {

// static
scoped_refptr<MessageLoopProxy> MessageLoopProxy::CreateForCurrentThread() {
  // A thread without a loop gets null.
  MessageLoop* loop = MessageLoop::current();
  return loop ? loop->message_loop_proxy() : nullptr;
}

bool MessageLoopProxy::PostTask(const tracked_objects::Location& from_here, OnceClosure closure) {
  return PostTaskHelper(from_here, std::move(closure), 0, true);
}

bool MessageLoopProxy::PostDelayedTask(const tracked_objects::Location& from_here,
                                       OnceClosure closure, int64 delay_ms) {
  return PostTaskHelper(from_here, std::move(closure), delay_ms, true);
}

bool MessageLoopProxy::PostNonNestableTask(const tracked_objects::Location& from_here,
                                           OnceClosure closure) {
  return PostTaskHelper(from_here, std::move(closure), 0, false);
}

bool MessageLoopProxy::PostNonNestableDelayedTask(const tracked_objects::Location& from_here,
                                                  OnceClosure closure, int64 delay_ms) {
  return PostTaskHelper(from_here, std::move(closure), delay_ms, false);
}

bool MessageLoopProxy::BelongsToCurrentThread() {
  AutoLock lock(lock_);
  return target_ && target_ == MessageLoop::current();
}

bool MessageLoopProxy::IsAlive() {
  AutoLock lock(lock_);
  // Only a snapshot: on another thread the loop may be gone right after the return, so the result
  // of a post is the reliable answer.
  return target_ != nullptr;
}

bool MessageLoopProxy::PostTaskHelper(const tracked_objects::Location& from_here,
                                      OnceClosure closure, int64 delay_ms, bool nestable) {
  {
    AutoLock lock(lock_);
    if (target_) {
      // lock_ stays held during the call, so Detach, and with it the loop's destruction, waits
      // until the post is done. True means queued, not run: the loop may still be destroyed first
      // and delete the task.
      target_->AddToIncomingQueue(from_here, std::move(closure), delay_ms, nestable);
      return true;
    }
  }
  // Refused: the closure is destroyed outside the lock (what it captured may
  // post when destroyed).
  closure.Reset();
  return false;
}

// Once this returns, no post through the proxy can reach the loop, which is then free to take its
// queues apart.
void MessageLoopProxy::Detach() {
  AutoLock lock(lock_);
  target_ = nullptr;
}

}  // namespace base

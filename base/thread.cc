/*
 * Runs a message loop on a pthread and controls its life from the starting thread. Launch creates
 * the thread, whose body builds the loop, publishes it under lock_, calls Init and signals
 * startup_; WaitUntilStarted blocks on that signal. Stop posts a quit task and joins, while the
 * body runs CleanUp, withdraws the loop pointer and deletes the loop. started_, stopping_ and
 * startup_'s ownership belong to the starting thread and are not locked.
 */
#include "base/thread.h"

#include <sys/prctl.h>
#include <unistd.h>

#include "base/logging.h"
#include "base/waitable_event.h"

namespace base {

struct Thread::Startup {
  WaitableEvent loop_made{false, false};
};

Thread::Thread(const std::string& name) : name_(name) {}

// A subclass part is already destroyed when this runs, so a subclass whose overrides the thread
// may still call has to call Stop in its own destructor.
Thread::~Thread() { Stop(); }

bool Thread::Start() { return StartWithOptions(Options()); }

bool Thread::StartWithOptions(const Options& options) {
  if (!Launch(options)) return false;
  WaitUntilStarted();
  return true;
}

bool Thread::Launch(const Options& options) {
  CHECK(!started_) << "thread " << name_ << " started twice";
  if (started_) return false;
  options_ = options;
  startup_ = std::make_unique<Startup>();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (options.stack_size > 0) pthread_attr_setstacksize(&attr, options.stack_size);
  int err = pthread_create(&thread_, &attr, &Thread::ThreadMain, this);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    LOG(ERROR) << "pthread_create failed for " << name_ << ": " << err;
    startup_.reset();
    return false;
  }
  started_ = true;
  stopping_ = false;
  return true;
}

void Thread::WaitUntilStarted() {
  if (!startup_) return;
  startup_->loop_made.Wait();
  startup_.reset();
}

// static
void* Thread::ThreadMain(void* param) {
  static_cast<Thread*>(param)->ThreadBody();
  return nullptr;
}

void Thread::ThreadBody() {
  thread_id_ = gettid();
  // Linux keeps at most 15 characters and a terminator for a thread name.
  prctl(PR_SET_NAME, name_.substr(0, 15).c_str());
  {
    MessageLoop* raw = nullptr;
    // Declared outside the loop's lifetime, so this reference is dropped only after the loop is
    // deleted.
    scoped_refptr<MessagePump> pump;
    if (options_.pump_factory) pump = options_.pump_factory();
    MessageLoop* loop_storage = pump ? new MessageLoop(pump, options_.message_loop_type)
                                     : new MessageLoop(options_.message_loop_type);
    raw = loop_storage;
    raw->set_thread_name(name_);
    {
      AutoLock lock(lock_);
      message_loop_ = raw;
      message_loop_proxy_ = raw->message_loop_proxy();
    }
    // Init comes before the signal, so Start returns only once it has finished, and a slow Init
    // holds up the starting thread.
    Init();
    // The starting thread owns |startup_| and frees it only once this
    // signal is seen.
    startup_->loop_made.Signal();

    Run(raw);

    CleanUp();
    {
      // Cleared before the delete, so message_loop() and IsRunning() stop reporting the loop while
      // it still exists. The proxy is kept.
      AutoLock lock(lock_);
      message_loop_ = nullptr;
    }
    // Deletes tasks that were not run (delayed ones not yet due) and detaches
    // the proxy, so later posts are refused.
    delete raw;
  }
}

void Thread::Run(MessageLoop* message_loop) { message_loop->Run(); }

// started_ is not set here, so on a wrapper that was never launched Stop returns at once and
// leaves the loop alone.
void Thread::SetMessageLoopForWrapper(MessageLoop* loop) {
  AutoLock lock(lock_);
  message_loop_ = loop;
  message_loop_proxy_ = loop ? loop->message_loop_proxy() : nullptr;
}

void Thread::StopSoon() {
  if (!started_ || stopping_) return;
  // Keeps the Stop that follows from posting a second quit.
  stopping_ = true;
  scoped_refptr<MessageLoopProxy> proxy = message_loop_proxy();
  if (proxy) proxy->PostTask(FROM_HERE, MessageLoop::QuitClosure());
}

void Thread::Stop() {
  if (!started_) return;
  CHECK(!pthread_equal(pthread_self(), thread_)) << "a thread cannot stop itself";
  // A loop not made yet could not be told to quit.
  WaitUntilStarted();
  StopSoon();
  pthread_join(thread_, nullptr);
  // The thread has been joined, so Launch may be called again.
  started_ = false;
  stopping_ = false;
}

MessageLoop* Thread::message_loop() const {
  AutoLock lock(lock_);
  return message_loop_;
}

scoped_refptr<MessageLoopProxy> Thread::message_loop_proxy() const {
  AutoLock lock(lock_);
  return message_loop_proxy_;
}

bool Thread::IsRunning() const {
  AutoLock lock(lock_);
  return message_loop_ != nullptr;
}

}  // namespace base

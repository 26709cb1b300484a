#ifndef BASE_THREAD_H_
#define BASE_THREAD_H_

#include <pthread.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "base/basictypes.h"
#include "base/lock.h"
#include "base/message_loop.h"
#include "base/message_loop_proxy.h"

namespace base {

// A thread with its own message loop.
class Thread {
 public:
  struct Options {
    Options() = default;
    Options(MessageLoop::Type type, size_t size) : message_loop_type(type), stack_size(size) {}
    MessageLoop::Type message_loop_type = MessageLoop::TYPE_DEFAULT;
    size_t stack_size = 0;  // 0: the system's default.
    // When set, the loop runs on this pump instead of the default one.
    std::function<scoped_refptr<MessagePump>()> pump_factory;
  };

  explicit Thread(const std::string& name);
  // Stops the thread (see Stop).
  virtual ~Thread();

  // Starts the thread and waits until its loop exists, so that posts right
  // after are accepted.
  bool Start();
  bool StartWithOptions(const Options& options);
  // StartWithOptions in two halves, so that threads started together come up
  // side by side rather than one after another: Launch returns at once, and
  // WaitUntilStarted (before anything is posted: until then message_loop()
  // is null and posts are refused) waits for the loop. Stop waits for it
  // too. Both called on the thread that starts and stops this one.
  bool Launch(const Options& options);
  void WaitUntilStarted();

  // Lets the loop run every task already queued and every delayed task that
  // is due, then quits it, drops delayed tasks not yet due and joins the
  // thread. Safe to call more than once; must not be called on the thread.
  void Stop();
  // Asks the loop to quit without waiting; Stop later joins.
  void StopSoon();

  // The loop while the thread runs; null before Start and after Stop.
  MessageLoop* message_loop() const;
  // A handle that refuses posts once the loop has ended; null before Start.
  scoped_refptr<MessageLoopProxy> message_loop_proxy() const;

  const std::string& thread_name() const { return name_; }
  pid_t thread_id() const { return thread_id_; }
  bool IsRunning() const;

 protected:
  // Run on the thread before the loop runs and after it has quit.
  virtual void Init() {}
  virtual void Run(MessageLoop* message_loop);
  virtual void CleanUp() {}

  // For subclasses that stand for a loop they did not start.
  void SetMessageLoopForWrapper(MessageLoop* loop);

 private:
  struct Startup;

  static void* ThreadMain(void* param);
  void ThreadBody();

  const std::string name_;
  Options options_;
  pthread_t thread_ = {};
  bool started_ = false;
  bool stopping_ = false;
  pid_t thread_id_ = 0;
  // Between Launch and WaitUntilStarted: what the new thread signals once
  // its loop exists.
  std::unique_ptr<Startup> startup_;

  mutable Lock lock_;
  MessageLoop* message_loop_ = nullptr;                 // Guarded by lock_.
  scoped_refptr<MessageLoopProxy> message_loop_proxy_;  // Guarded by lock_.

  DISALLOW_COPY_AND_ASSIGN(Thread);
};

}  // namespace base

#endif  // BASE_THREAD_H_

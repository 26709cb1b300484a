/*
 * Runs closures on a fixed set of threads. A post hands the task to a thread from the idle list or
 * queues it; a thread ending a task takes the next from the queue itself and turns idle only once
 * the queue is empty. Start has to come first, since a post is refused while no thread counts as
 * living.
 */
#include "core/transfer/import_pool.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/logging.h"
#include "base/message_loop_proxy.h"
#include "base/thread.h"

namespace Brindle {

// static
int ImportPool::DefaultSize() {
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 when it cannot tell, which also means one thread. With 4 cores the result is
  // 3, with 16 it is 6.
  if (cores < 2) return 1;
  return static_cast<int>(std::min<long>(cores - 1, kMaxThreads));
}

ImportPool::ImportPool(int threads) {
  threads = std::max(1, std::min(threads, kMaxThreads));
  for (int i = 0; i < threads; ++i) {
    threads_.push_back(std::make_unique<base::Thread>("Import" + std::to_string(i)));
  }
}

ImportPool::~ImportPool() { Stop(); }

bool ImportPool::Start() {
  base::AutoLock lock(lock_);
  for (size_t i = 0; i < threads_.size(); ++i) {
    if (threads_[i]->Start()) {
      idle_.push_back(i);
      ++living_;
    } else {
      LOG(ERROR) << "Brindle::ImportPool: thread " << i << " cannot start";
    }
  }
  return !idle_.empty();
}

bool ImportPool::Post(base::OnceClosure task) { return PostTask(std::move(task), true); }

bool ImportPool::PostIfIdle(base::OnceClosure task) { return PostTask(std::move(task), false); }

bool ImportPool::PostTask(base::OnceClosure task, bool may_wait) {
  base::AutoLock lock(lock_);
  // Each pass returns or loses one thread for good, so the loop ends: two living threads that both
  // refuse bring living_ to 0 and the post fails.
  while (!stopped_ && living_ > 0) {
    if (idle_.empty()) {
      if (!may_wait) return false;
      waiting_.push_back(std::move(task));
      return true;
    }
    const size_t index = idle_.back();
    idle_.pop_back();
    // Held apart from the closure posted, which a thread refusing it
    // destroys: the task then goes to the next thread.
    auto held = std::make_shared<base::OnceClosure>(std::move(task));
    scoped_refptr<base::MessageLoopProxy> loop = threads_[index]->message_loop_proxy();
    if (loop.get() && loop->PostTask(FROM_HERE, base::OnceClosure([this, index, held]() {
                                       RunOn(index, std::move(*held));
                                     }))) {
      return true;
    }
    // Its loop has ended: the thread takes no work again.
    LOG(ERROR) << "Brindle::ImportPool: thread " << index << " takes no more work";
    --living_;
    task = std::move(*held);
  }
  return false;
}

void ImportPool::RunOn(size_t index, base::OnceClosure task) {
  while (task) {
    std::move(task).Run();
    base::AutoLock lock(lock_);
    // Looked at and turned idle under one lock, so PostTask cannot queue a task in between that no
    // thread would fetch.
    if (stopped_ || waiting_.empty()) {
      idle_.push_back(index);
      return;
    }
    task = std::move(waiting_.front());
    waiting_.pop_front();
  }
}

void ImportPool::StopThreadForTesting(int index) { threads_[index]->Stop(); }

void ImportPool::Stop() {
  std::deque<base::OnceClosure> dropped;
  {
    base::AutoLock lock(lock_);
    stopped_ = true;
    dropped.swap(waiting_);
  }
  dropped.clear();
  // Joined without lock_, which RunOn takes after its task; holding it here would deadlock.
  for (auto& thread : threads_) thread->Stop();
}

}  // namespace Brindle

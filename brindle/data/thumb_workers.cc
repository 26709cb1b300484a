/*
 * Work leaves the UI thread through ThumbThreadPool, and its results come back through
 * ThumbResults. The pool hashes a photo's id to one of its thumbnail threads, so work for the same
 * photo queues on one message loop and keeps its order; image work has a thread of its own. Start
 * must come before any post, as posts are refused while there are no threads. ThumbResults gathers
 * closures under a lock and lets a single UI task run the whole batch.
 */
#include "brindle/data/thumb_workers.h"

#include <algorithm>
#include <string>
#include <thread>

#include "base/message_loop.h"
#include "core/runtime/brindle_thread.h"

namespace {

base::Thread::Options WorkerOptions() { return base::Thread::Options(MessageLoop::TYPE_IO, 0); }

}  // namespace

ThumbResults::ThumbResults() {}

ThumbResults::~ThumbResults() {}

bool ThumbResults::Post(const tracked_objects::Location& from_here, base::OnceClosure result) {
  {
    base::AutoLock hold(lock_);
    ready_.push_back(std::move(result));
    // The task already on its way runs this one too.
    if (ready_.size() > 1) return true;
  }
  // The task keeps its own reference, so the queue lives until RunReady is done even if the poster
  // lets go of it.
  scoped_refptr<ThumbResults> self(this);
  if (BrindleThread::PostTask(BrindleThread::UI, from_here, [self] { self->RunReady(); }))
    return true;
  // No UI thread to run them: they go unrun (destroyed outside the lock).
  std::vector<base::OnceClosure> dropped;
  {
    base::AutoLock hold(lock_);
    dropped.swap(ready_);
  }
  return false;
}

void ThumbResults::RunReady() {
  std::vector<base::OnceClosure> ready;
  {
    base::AutoLock hold(lock_);
    // Emptying the list under the lock means that a result posted during the run finds it empty
    // and sends a new task. Running outside the lock lets a result call Post itself without a
    // deadlock.
    ready.swap(ready_);
  }
  for (base::OnceClosure& result : ready) std::move(result).Run();
}

// static
int ThumbThreadPool::DefaultThumbnailThreads() {
  // hardware_concurrency may return 0 when the count is unknown; 0 - 2 is then raised to 1. Four
  // cores give 2 threads, and sixteen give 6.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 2, 1, kMaxThumbnailThreads);
}

ThumbThreadPool::ThumbThreadPool(int thumbnail_threads)
    : wanted_threads_(std::clamp(thumbnail_threads, 1, kMaxThumbnailThreads)) {}

ThumbThreadPool::~ThumbThreadPool() {
  // The pool workers first, then the numbered threads, each stopped after
  // running what it was given.
  thumbnail_threads_.clear();
  // thumbnail_threads_ holds bare pointers to these workers, which is why it is emptied before
  // they are deleted.
  pool_workers_.clear();
  image_thread_.reset();
  thumb_cache_thread_.reset();
}

void ThumbThreadPool::Start() {
  if (thumb_cache_thread_) return;
  // All launched first, then waited for together: they come up side by side.
  std::unique_ptr<BrindleThread> thumb_cache(new BrindleThread(BrindleThread::THUMB_CACHE));
  if (!thumb_cache->Launch(WorkerOptions())) return;
  thumb_cache_thread_ = std::move(thumb_cache);
  // The ThumbCache thread takes slot 0 and the loop starts at 1, so a wanted count of 1 adds no
  // worker.
  thumbnail_threads_.push_back(thumb_cache_thread_.get());
  for (int i = 1; i < wanted_threads_; ++i) {
    std::unique_ptr<base::Thread> worker(new base::Thread("ThumbCache" + std::to_string(i)));
    if (!worker->Launch(WorkerOptions())) continue;
    thumbnail_threads_.push_back(worker.get());
    pool_workers_.push_back(std::move(worker));
  }
  std::unique_ptr<BrindleThread> image(new BrindleThread(BrindleThread::IMAGE));
  if (image->Launch(WorkerOptions())) image_thread_ = std::move(image);
  for (base::Thread* thread : thumbnail_threads_) thread->WaitUntilStarted();
  if (image_thread_) image_thread_->WaitUntilStarted();
}

// static
size_t ThumbThreadPool::ThreadIndexOf(const UniqueID& photo, size_t count) {
  if (count <= 1) return 0;
  // Mixes both halves, so that ids in sequence and random ids both spread.
  uint64 h =
      static_cast<uint64>(photo.low) ^ (static_cast<uint64>(photo.high) * 0x9E3779B97F4A7C15ULL);
  // The remainder below can depend on the low bits alone (for a count of 4, the last two), so the
  // shifts fold the high bits into them. The multiplication wraps around, as unsigned arithmetic
  // allows.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return static_cast<size_t>(h % count);
}

bool ThumbThreadPool::PostPhotoWork(const tracked_objects::Location& from_here,
                                    const UniqueID& photo, base::OnceClosure work) {
  if (thumbnail_threads_.empty()) return false;
  // The index depends on the number of threads as well as the id. A photo keeps its thread, and
  // its work its order, only while this list keeps its size.
  base::Thread* thread = thumbnail_threads_[ThreadIndexOf(photo, thumbnail_threads_.size())];
  scoped_refptr<base::MessageLoopProxy> loop = thread->message_loop_proxy();
  return loop && loop->PostTask(from_here, std::move(work));
}

bool ThumbThreadPool::PostImageWork(const tracked_objects::Location& from_here,
                                    base::OnceClosure work) {
  scoped_refptr<base::MessageLoopProxy> loop =
      image_thread_ ? image_thread_->message_loop_proxy() : nullptr;
  return loop && loop->PostTask(from_here, std::move(work));
}

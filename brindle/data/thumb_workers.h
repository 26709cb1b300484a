#ifndef BRINDLE_DATA_THUMB_WORKERS_H_
#define BRINDLE_DATA_THUMB_WORKERS_H_

#include <memory>
#include <vector>

#include "base/basictypes.h"
#include "base/location.h"
#include "base/lock.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/thread.h"
#include "core/runtime/unique_id.h"

class BrindleThread;

// Where the thumbnail cache's work off the UI thread runs. Posted work
// carries its arguments by value and touches nothing else.
class ThumbWorkers {
 public:
  virtual ~ThumbWorkers() {}

  // Thumbnails, covers and rotations: |work| runs after every work posted
  // earlier for |photo|. False (|work| destroyed unrun) when no thread takes
  // it.
  virtual bool PostPhotoWork(const tracked_objects::Location& from_here, const UniqueID& photo,
                             base::OnceClosure work) = 0;
  // Display copies and originals, apart from the thumbnails.
  virtual bool PostImageWork(const tracked_objects::Location& from_here,
                             base::OnceClosure work) = 0;
};

// The results of the work off the UI thread on their way to it: each runs
// on the UI thread after every result posted before it, and the results
// ready by then run together in one task (one wake-up of the UI thread for
// many thumbnails). Any thread may post.
class ThumbResults : public base::RefCountedThreadSafe<ThumbResults> {
 public:
  ThumbResults();

  // False (|result| destroyed unrun) when the UI thread takes no task.
  bool Post(const tracked_objects::Location& from_here, base::OnceClosure result);

 private:
  friend class base::RefCountedThreadSafe<ThumbResults>;
  ~ThumbResults();

  // UI thread: runs what is ready, oldest first.
  void RunReady();

  base::Lock lock_;
  // Posted and not run; a task to run them is on its way when not empty.
  std::vector<base::OnceClosure> ready_;

  DISALLOW_COPY_AND_ASSIGN(ThumbResults);
};

// The program's threads: BrindleThread THUMB_CACHE ("ThumbCache") and a few
// pool workers ("ThumbCache1", ...) decode thumbnails, each photo always on
// the same one, chosen by its id; BrindleThread IMAGE ("Image") decodes
// display copies and originals.
class ThumbThreadPool : public ThumbWorkers {
 public:
  // Thumbnail threads (the ThumbCache thread included) for this machine:
  // the cores less two, 1 to kMaxThumbnailThreads.
  static constexpr int kMaxThumbnailThreads = 6;
  static int DefaultThumbnailThreads();

  explicit ThumbThreadPool(int thumbnail_threads);
  // Stops and deletes the threads.
  ~ThumbThreadPool() override;

  // Starts the ThumbCache thread; when it fails nothing else starts and
  // every post is refused. Then the pool workers (those that fail to start
  // are left out) and the Image thread (when it fails, image work is
  // refused).
  void Start();

  bool PostPhotoWork(const tracked_objects::Location& from_here, const UniqueID& photo,
                     base::OnceClosure work) override;
  bool PostImageWork(const tracked_objects::Location& from_here, base::OnceClosure work) override;

  // The thread of |photo| among |count|.
  static size_t ThreadIndexOf(const UniqueID& photo, size_t count);
  // Started thumbnail threads.
  size_t thumbnail_thread_count() const { return thumbnail_threads_.size(); }

 private:
  const int wanted_threads_;
  std::unique_ptr<BrindleThread> thumb_cache_thread_;
  std::vector<std::unique_ptr<base::Thread> > pool_workers_;
  std::unique_ptr<BrindleThread> image_thread_;
  // The ThumbCache thread, then the pool workers.
  std::vector<base::Thread*> thumbnail_threads_;

  DISALLOW_COPY_AND_ASSIGN(ThumbThreadPool);
};

#endif  // BRINDLE_DATA_THUMB_WORKERS_H_

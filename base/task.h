#ifndef BASE_TASK_H_
#define BASE_TASK_H_

#include <utility>

#include "base/location.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"

// A unit of work posted to a message loop. The loop runs it at most once and
// then deletes it; a task that never runs is deleted unrun.
class Task : public tracked_objects::Tracked {
 public:
  Task() = default;
  ~Task() override = default;
  virtual void Run() = 0;
};

class CancelableTask : public Task {
 public:
  // After Cancel, Run does nothing.
  virtual void Cancel() = 0;
};

namespace base {

// A task that runs a closure once. Destroyed unrun, it destroys the closure
// (and what the closure captured) where it is.
class ClosureTask : public CancelableTask {
 public:
  explicit ClosureTask(OnceClosure closure) : closure_(std::move(closure)) {}
  void Run() override { std::move(closure_).Run(); }
  void Cancel() override { closure_.Reset(); }

 private:
  OnceClosure closure_;
};

inline CancelableTask* NewClosureTask(OnceClosure closure) {
  return new ClosureTask(std::move(closure));
}

}  // namespace base

// Deletes an object when run (DeleteSoon).
template <class T>
class DeleteTask : public CancelableTask {
 public:
  explicit DeleteTask(const T* obj) : obj_(obj) {}
  void Run() override {
    delete obj_;
    obj_ = nullptr;
  }
  void Cancel() override { obj_ = nullptr; }

 private:
  const T* obj_;
};

// Drops one reference when run (ReleaseSoon). A task that is destroyed
// unrun (its loop ended) drops the reference then, rather than leaking it.
template <class T>
class ReleaseTask : public CancelableTask {
 public:
  explicit ReleaseTask(const T* obj) : obj_(obj) {}
  ~ReleaseTask() override {
    if (obj_) obj_->Release();
  }
  void Run() override {
    if (obj_) obj_->Release();
    obj_ = nullptr;
  }
  void Cancel() override { obj_ = nullptr; }

 private:
  const T* obj_;
};

#endif  // BASE_TASK_H_

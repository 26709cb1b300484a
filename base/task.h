#ifndef BASE_TASK_H_
#define BASE_TASK_H_

#include <functional>
#include <tuple>
#include <type_traits>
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

namespace internal {

template <class T>
concept HasAddRefRelease = requires(T* t) {
  t->AddRef();
  t->Release();
};

}  // namespace internal

}  // namespace base

// How a RunnableMethod holds its receiver: a reference-counted receiver is
// kept alive by a reference for as long as the task lives.
template <class T>
struct RunnableMethodTraits {
  static void RetainCallee(T* obj) {
    if constexpr (base::internal::HasAddRefRelease<T>) obj->AddRef();
  }
  static void ReleaseCallee(T* obj) {
    if constexpr (base::internal::HasAddRefRelease<T>) obj->Release();
  }
};

// For a ref-counted class whose tasks must not hold a reference.
#define DISABLE_RUNNABLE_METHOD_REFCOUNT(TypeName) \
  template <>                                      \
  struct RunnableMethodTraits<TypeName> {          \
    static void RetainCallee(TypeName*) {}         \
    static void ReleaseCallee(TypeName*) {}        \
  }

template <class T, class Method, class... Args>
class RunnableMethod : public CancelableTask {
 public:
  RunnableMethod(T* obj, Method meth, Args... args)
      : obj_(obj), meth_(meth), params_(std::move(args)...) {
    RunnableMethodTraits<T>::RetainCallee(obj_);
  }
  ~RunnableMethod() override { ReleaseCallee(); }

  void Run() override {
    if (obj_) std::apply([this](auto&... xs) { (obj_->*meth_)(xs...); }, params_);
  }
  void Cancel() override { ReleaseCallee(); }

 private:
  void ReleaseCallee() {
    T* obj = obj_;
    obj_ = nullptr;
    if (obj) RunnableMethodTraits<T>::ReleaseCallee(obj);
  }

  T* obj_;
  Method meth_;
  std::tuple<Args...> params_;
};

template <class T, class Method, class... Args>
CancelableTask* NewRunnableMethod(T* object, Method method, Args&&... args) {
  return new RunnableMethod<T, Method, std::decay_t<Args>...>(object, method,
                                                               std::forward<Args>(args)...);
}

template <class Function, class... Args>
class RunnableFunction : public CancelableTask {
 public:
  RunnableFunction(Function function, Args... args)
      : function_(function), params_(std::move(args)...) {}
  void Run() override {
    if (function_) std::apply([this](auto&... xs) { (*function_)(xs...); }, params_);
  }
  void Cancel() override { function_ = nullptr; }

 private:
  Function function_;
  std::tuple<Args...> params_;
};

template <class Function, class... Args>
CancelableTask* NewRunnableFunction(Function function, Args&&... args) {
  return new RunnableFunction<Function, std::decay_t<Args>...>(function,
                                                               std::forward<Args>(args)...);
}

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

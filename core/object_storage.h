#ifndef CORE_OBJECT_STORAGE_H_
#define CORE_OBJECT_STORAGE_H_

// Carrying a caller's result callback across threads.
//
// ObjectStorage holds one callback of any type behind one pointer type; a
// worker-side operation keeps it in a scoped_refptr<ObjectStorage>. When the
// result is ready the operation reads the callback back with its exact type
// (QueryObject), answers it through the caller's loop (CallerLoop::Answer)
// and Detach()es the holder: the answer now owns the callback, runs it once
// and deletes it. An undelivered callback is deleted with the holder,
// wherever its last reference goes. AnswerHeldCallback does all of it.

#include <tuple>
#include <type_traits>
#include <utility>

#include "base/callback.h"
#include "base/caller_loop.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"

// A value unique to each held type, compared only for equality.
template <class T>
const void* ObjectStorageTypeTag() {
  static const char tag = 0;
  return &tag;
}

class ObjectStorage : public base::RefCountedThreadSafe<ObjectStorage> {
 public:
  // Forgets the held object without deleting it.
  virtual void Detach() = 0;
  // The held object when |tag| is that of its type, else null.
  virtual void* QueryObjectByTag(const void* tag) = 0;

  // Reads the held object as a T; false (and null) when it is not a T.
  template <class T>
  bool QueryObject(T** object) {
    *object = static_cast<T*>(QueryObjectByTag(ObjectStorageTypeTag<T>()));
    return *object != nullptr;
  }

 protected:
  friend class base::RefCountedThreadSafe<ObjectStorage>;
  ObjectStorage() = default;
  virtual ~ObjectStorage() = default;
};

template <class T>
class ObjectStorageImpl : public ObjectStorage {
 public:
  explicit ObjectStorageImpl(T* object) : object(object) {}
  void Detach() override { object = nullptr; }
  void* QueryObjectByTag(const void* tag) override {
    return tag == ObjectStorageTypeTag<T>() ? object : nullptr;
  }

 protected:
  ~ObjectStorageImpl() override = default;
  T* object;
};

// The holder the program creates: owns the object and deletes it with itself.
template <class T>
class HasDestroyObjectStorageImpl : public ObjectStorageImpl<T> {
 public:
  explicit HasDestroyObjectStorageImpl(T* object) : ObjectStorageImpl<T>(object) {}

 protected:
  ~HasDestroyObjectStorageImpl() override {
    T* object = this->object;
    this->object = nullptr;
    delete object;
  }
};

template <class T>
scoped_refptr<ObjectStorage> NewObjectStorage(T* object) {
  return scoped_refptr<ObjectStorage>(new HasDestroyObjectStorageImpl<T>(object));
}

// Answers once through the callback that |*holder| keeps as a CallbackType:
// on |caller|'s loop when the asker had one (the answer owns the callback
// from then on and |*holder| is dropped), else at once, here. When the holder
// keeps no such callback nothing is answered and, when |condition| is given,
// it is reported as a failed check at |from_here|.
template <class CallbackType, class... Args>
bool AnswerHeldCallback(const tracked_objects::Location& from_here,
                        scoped_refptr<ObjectStorage>* holder, const CallerLoop& caller,
                        const char* condition, Args&&... args) {
  CallbackType* callback = nullptr;
  if (!*holder || !(*holder)->QueryObject(&callback)) {
    if (condition) {
      logging::ReportCheckFailure(from_here.file_name(), from_here.line_number(),
                                  from_here.function_name(), condition);
    }
    return false;
  }
  if (!caller) {
    callback->Run(args...);
    return true;
  }
  (*holder)->Detach();
  *holder = nullptr;
  caller.Answer(from_here, callback, std::forward<Args>(args)...);
  return true;
}

// A callback bound to a method of a reference-counted object; keeps the
// object alive for as long as the callback exists.
template <class T, typename Method, typename Params>
class CallbackImplWithRefcount : public CallbackRunner<Params>, public CallbackStorage<T, Method> {
 public:
  CallbackImplWithRefcount(T* obj, Method meth) : CallbackStorage<T, Method>(obj, meth) {
    if (this->obj_) this->obj_->AddRef();
  }
  ~CallbackImplWithRefcount() override {
    if (this->obj_) this->obj_->Release();
  }
  void RunWithParams(const Params& params) override {
    if (this->obj_) DispatchToMethod(this->obj_, this->meth_, params);
  }
};

template <class T, typename... Args>
CallbackRunner<Tuple<Args...> >* NewCallbackWithRefcount(T* object, void (T::*method)(Args...)) {
  return new CallbackImplWithRefcount<T, void (T::*)(Args...), Tuple<Args...> >(object, method);
}

#endif  // CORE_OBJECT_STORAGE_H_

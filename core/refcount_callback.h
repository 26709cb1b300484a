#ifndef CORE_REFCOUNT_CALLBACK_H_
#define CORE_REFCOUNT_CALLBACK_H_

#include "base/callback.h"
#include "base/tuple.h"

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

#endif  // CORE_REFCOUNT_CALLBACK_H_

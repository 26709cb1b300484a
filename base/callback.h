#ifndef BASE_CALLBACK_H_
#define BASE_CALLBACK_H_

// One-shot result callbacks. A CallbackRunner<TupleN<...>> is run with an
// argument tuple (RunWithParams) or with the arguments one by one (Run); its
// owner runs it and deletes it.
//
//   Callback2<int, const std::string&>::Type* cb = NewCallback(this, &Foo::OnDone);
//   cb->Run(0, "ok");
//   delete cb;

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/once_closure.h"
#include "base/tuple.h"

template <typename Params>
class CallbackRunner;

template <typename T>
struct CallbackParamType {
  typedef std::conditional_t<std::is_reference_v<T>, T, const T&> Type;
};

template <typename... Ts>
class CallbackRunner<Tuple<Ts...> > {
 public:
  typedef Tuple<Ts...> TupleType;

  virtual ~CallbackRunner() = default;
  virtual void RunWithParams(const TupleType& params) = 0;

  // Convenience: builds the tuple from the arguments.
  void Run(typename CallbackParamType<Ts>::Type... args) { RunWithParams(TupleType{args...}); }
};

// Holds the receiver and method of a callback bound to a method.
template <class T, typename Method>
class CallbackStorage {
 public:
  CallbackStorage(T* obj, Method meth) : obj_(obj), meth_(meth) {}

 protected:
  T* obj_;
  Method meth_;
};

template <class T, typename Method, typename Params>
class CallbackImpl : public CallbackStorage<T, Method>, public CallbackRunner<Params> {
 public:
  CallbackImpl(T* obj, Method meth) : CallbackStorage<T, Method>(obj, meth) {}
  void RunWithParams(const Params& params) override {
    DispatchToMethod(this->obj_, this->meth_, params);
  }
};

// A callback that calls a free function.
template <typename Function, typename Params>
class FunctionCallbackImpl : public CallbackRunner<Params> {
 public:
  explicit FunctionCallbackImpl(Function function) : function_(function) {}
  void RunWithParams(const Params& params) override { DispatchToFunction(function_, params); }

 private:
  Function function_;
};

struct Callback0 {
  typedef CallbackRunner<Tuple0> Type;
};
template <typename A>
struct Callback1 {
  typedef CallbackRunner<Tuple1<A> > Type;
};
template <typename A, typename B>
struct Callback2 {
  typedef CallbackRunner<Tuple2<A, B> > Type;
};
template <typename A, typename B, typename C>
struct Callback3 {
  typedef CallbackRunner<Tuple3<A, B, C> > Type;
};
template <typename A, typename B, typename C, typename D>
struct Callback4 {
  typedef CallbackRunner<Tuple4<A, B, C, D> > Type;
};

template <class T, typename... Args>
CallbackRunner<Tuple<Args...> >* NewCallback(T* object, void (T::*method)(Args...)) {
  return new CallbackImpl<T, void (T::*)(Args...), Tuple<Args...> >(object, method);
}

template <typename... Args>
CallbackRunner<Tuple<Args...> >* NewFunctionCallback(void (*function)(Args...)) {
  return new FunctionCallbackImpl<void (*)(Args...), Tuple<Args...> >(function);
}

// A closure that runs |callback| once with copies of |args| (stored by value
// until then). The closure owns the callback: it is deleted with the
// closure, run or not.
template <class... Ts, class... Args>
base::OnceClosure BindRunner(CallbackRunner<Tuple<Ts...> >* callback, Args&&... args) {
  static_assert(sizeof...(Ts) == sizeof...(Args), "wrong number of callback arguments");
  return [runner = std::unique_ptr<CallbackRunner<Tuple<Ts...> > >(callback),
          params = std::tuple<std::decay_t<Ts>...>(std::forward<Args>(args)...)] {
    if (runner) std::apply([&](const auto&... xs) { runner->Run(xs...); }, params);
  };
}

#endif  // BASE_CALLBACK_H_

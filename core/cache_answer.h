#ifndef CORE_CACHE_ANSWER_H_
#define CORE_CACHE_ANSWER_H_

// Answers of the photo cache delivered to a method of a reference-counted
// object, which the callback keeps alive until it has run and gone.
//
//   cache->GetCollection(album, CacheAnswer(this, &Foo::OnGetCollection));
//
// The result converts to the cache's callback type for that call, whatever
// the argument tuple it declares, as long as the method can take those
// arguments.

#include "core/refcount_callback.h"

template <class T, typename Method>
class CacheAnswerBinder {
 public:
  CacheAnswerBinder(T* object, Method method) : object_(object), method_(method) {}

  template <typename Params>
  operator CallbackRunner<Params>*() const {
    return new CallbackImplWithRefcount<T, Method, Params>(object_, method_);
  }

 private:
  T* object_;
  Method method_;
};

template <class T, typename Method>
CacheAnswerBinder<T, Method> CacheAnswer(T* object, Method method) {
  return CacheAnswerBinder<T, Method>(object, method);
}

#endif  // CORE_CACHE_ANSWER_H_

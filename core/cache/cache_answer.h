#ifndef CORE_CACHE_CACHE_ANSWER_H_
#define CORE_CACHE_CACHE_ANSWER_H_

// Answers of the photo cache delivered to a method of a reference-counted
// object, which the callback keeps alive until it has run and gone.
//
//   cache->GetCollection(album, CacheAnswer(this, &Foo::OnGetCollection));
//
// The result converts to the cache's callback type for that call (a
// base::OnceCallback, or a base::RepeatingCallback for the answers that come
// once per photo or group), whatever the arguments it declares, as long as
// the method can take them. Every copy holds a reference to the object.

#include <functional>
#include <type_traits>
#include <utility>

#include "base/ref_counted.h"

template <class T, typename Method>
class CacheAnswerBinder {
 public:
  CacheAnswerBinder(T* object, Method method) : object_(object), method_(method) {}

  template <class... Args>
  requires std::is_invocable_v<Method, T*, Args&&...>
  void operator()(Args&&... args) const {
    if (object_) std::invoke(method_, object_.get(), std::forward<Args>(args)...);
  }

 private:
  scoped_refptr<T> object_;
  Method method_;
};

template <class T, typename Method>
CacheAnswerBinder<T, Method> CacheAnswer(T* object, Method method) {
  return CacheAnswerBinder<T, Method>(object, method);
}

#endif  // CORE_CACHE_CACHE_ANSWER_H_

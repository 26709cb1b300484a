#ifndef BASE_REPEATING_CALLBACK_H_
#define BASE_REPEATING_CALLBACK_H_

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace base {

template <class Signature>
class RepeatingCallback;

// A copyable callback that may run any number of times: for the few answers
// that keep coming until their owner replaces or drops the callback (a
// stream of pushed messages, a list that arrives in parts). Everything run
// once is a OnceCallback (base/once_callback.h); prefer it.
//
//   base::RepeatingCallback<void(int)> progress =
//       base::BindWeak(weak_factory_.GetWeakPtr(), &Page::OnProgress);
//   progress.Run(10);
//   progress.Run(20);
//
// Bind no values a call would consume: BindWeak moves its bound values into
// each call, so a repeating callback binds only its receiver. An empty
// callback does nothing when run; bound to a weak receiver, nothing once the
// receiver is gone.
template <class... Args>
class RepeatingCallback<void(Args...)> {
 public:
  RepeatingCallback() = default;
  RepeatingCallback(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, RepeatingCallback> &&
                                              std::is_invocable_v<std::decay_t<F>&, Args...> > >
  RepeatingCallback(F&& function)  // NOLINT: implicit by design, like std::function.
      : function_(std::forward<F>(function)) {}

  explicit operator bool() const { return static_cast<bool>(function_); }

  void Run(Args... args) const {
    if (function_) function_(std::forward<Args>(args)...);
  }
  void Reset() { function_ = nullptr; }

 private:
  // Mutable: a weakly bound callable keeps state it changes when run.
  mutable std::function<void(Args...)> function_;
};

}  // namespace base

#endif  // BASE_REPEATING_CALLBACK_H_

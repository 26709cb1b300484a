#ifndef BASE_ONCE_CALLBACK_H_
#define BASE_ONCE_CALLBACK_H_

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace base {

template <class Signature>
class OnceCallback;

// A move-only callback run at most once with its arguments. Takes any
// callable of those arguments, move-only ones included; an empty callback
// does nothing when run. Bound to a weak receiver (base::BindWeak) it does
// nothing once the receiver is gone.
//
//   base::OnceCallback<void(bool, const std::string&)> done =
//       base::BindWeak(weak_factory_.GetWeakPtr(), &Page::OnSaved);
//   std::move(done).Run(true, "ok");
//
// Whoever holds the callback owns it: running it consumes it, destroying it
// unrun destroys what it captured, where it is destroyed.
//
// OnceCallback<void()> is the closure every loop and thread takes as posted
// work (base::OnceClosure, base/once_closure.h).
template <class... Args>
class OnceCallback<void(Args...)> {
 public:
  OnceCallback() = default;
  OnceCallback(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, OnceCallback> &&
                                              std::is_invocable_v<std::decay_t<F>&, Args...> > >
  OnceCallback(F&& function)  // NOLINT: implicit by design, like std::function.
      : impl_(std::make_unique<Impl<std::decay_t<F> > >(std::forward<F>(function))) {}

  OnceCallback(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(OnceCallback&&) noexcept = default;
  OnceCallback(const OnceCallback&) = delete;
  OnceCallback& operator=(const OnceCallback&) = delete;

  explicit operator bool() const { return impl_ != nullptr; }

  // Runs the callback with |args| and leaves this one empty; an empty
  // callback does nothing. The callable is destroyed once the call returns.
  void Run(Args... args) && {
    std::unique_ptr<ImplBase> impl = std::move(impl_);
    if (impl) impl->Run(std::forward<Args>(args)...);
  }
  // Destroys the callback (and what it captured) unrun.
  void Reset() { impl_.reset(); }

  // A closure that runs this callback with |args| (stored by value until
  // then). The callback moves into the closure.
  template <class... Values>
  OnceCallback<void()> Bind(Values&&... values) && {
    static_assert(sizeof...(Values) == sizeof...(Args), "wrong number of callback arguments");
    return OnceCallback<void()>(
        [callback = std::move(*this),
         stored = std::tuple<std::decay_t<Args>...>(std::forward<Values>(values)...)]() mutable {
          std::apply([&](auto&... xs) { std::move(callback).Run(Pass<Args>(xs)...); }, stored);
        });
  }

 private:
  // A stored argument is moved into a parameter taken by value or by
  // const/rvalue reference; one taken by plain reference sees the copy.
  template <class Param, class Stored>
  static decltype(auto) Pass(Stored& stored) {
    if constexpr (std::is_lvalue_reference_v<Param> &&
                  !std::is_const_v<std::remove_reference_t<Param> >)
      return (stored);
    else
      return std::move(stored);
  }

  struct ImplBase {
    virtual ~ImplBase() = default;
    virtual void Run(Args... args) = 0;
  };
  template <class F>
  struct Impl : ImplBase {
    explicit Impl(F&& f) : function(std::move(f)) {}
    explicit Impl(const F& f) : function(f) {}
    void Run(Args... args) override { function(std::forward<Args>(args)...); }
    F function;
  };

  std::unique_ptr<ImplBase> impl_;
};

}  // namespace base

#endif  // BASE_ONCE_CALLBACK_H_

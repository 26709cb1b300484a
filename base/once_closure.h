#ifndef BASE_ONCE_CLOSURE_H_
#define BASE_ONCE_CLOSURE_H_

#include <memory>
#include <type_traits>
#include <utility>

namespace base {

// A move-only closure run at most once. Takes any callable of no arguments,
// move-only ones included (lambdas capturing a unique_ptr).
//
//   base::OnceClosure done = [p = std::move(owned)] { Use(*p); };
//   std::move(done).Run();
class OnceClosure {
 public:
  OnceClosure() = default;
  OnceClosure(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, OnceClosure> &&
                                              std::is_invocable_v<std::decay_t<F>&> > >
  OnceClosure(F&& function)  // NOLINT: implicit by design, like std::function.
      : impl_(std::make_unique<Impl<std::decay_t<F> > >(std::forward<F>(function))) {}

  OnceClosure(OnceClosure&&) noexcept = default;
  OnceClosure& operator=(OnceClosure&&) noexcept = default;
  OnceClosure(const OnceClosure&) = delete;
  OnceClosure& operator=(const OnceClosure&) = delete;

  explicit operator bool() const { return impl_ != nullptr; }

  // Runs the closure and leaves this one empty; an empty closure does nothing.
  void Run() && {
    std::unique_ptr<ImplBase> impl = std::move(impl_);
    if (impl) impl->Run();
  }
  // Destroys the closure (and what it captured) unrun.
  void Reset() { impl_.reset(); }

 private:
  struct ImplBase {
    virtual ~ImplBase() = default;
    virtual void Run() = 0;
  };
  template <class F>
  struct Impl : ImplBase {
    explicit Impl(F&& f) : function(std::move(f)) {}
    explicit Impl(const F& f) : function(f) {}
    void Run() override { function(); }
    F function;
  };

  std::unique_ptr<ImplBase> impl_;
};

}  // namespace base

#endif  // BASE_ONCE_CLOSURE_H_

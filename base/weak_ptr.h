#ifndef BASE_WEAK_PTR_H_
#define BASE_WEAK_PTR_H_

// Weak pointers: "is the receiver still alive?" for answers that arrive
// later, on the receiver's own thread.
//
//   class Page : public QWidget {
//     ...
//     base::WeakPtrFactory<Page> weak_factory_{this};  // Last member.
//   };
//   provider->GetAlbums(base::BindWeak(weak_factory_.GetWeakPtr(), &Page::OnAlbums));
//
// A WeakPtr may be made (GetWeakPtr), copied and carried on any thread while
// the owner lives, but only dereferenced (get(), ->, *, bool) on the thread
// that owns the object: the first thread to dereference one of the factory's
// pointers or to invalidate them binds the factory to itself. A dereference
// on another thread is a failed check and answers null. The factory
// invalidates every pointer when it is destroyed, so it is the owner's last
// member (destroyed first).
//
// An owner that lives on one thread may be destroyed on another only once no
// pointer of it is left anywhere (every task that carried one has run or been
// destroyed, as when its thread has stopped): destroying it while another
// thread may still look is a failed check. Where a thread is not the one that
// will use the owner, DetachFromThread lets the next one bind.

#include <atomic>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/once_callback.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"

namespace base {

namespace internal {

// The shared "alive" flag of one factory generation.
class WeakReferenceFlag : public RefCountedThreadSafe<WeakReferenceFlag> {
 public:
  WeakReferenceFlag() = default;

  // True while the owner lives; a failed check (and false) off its thread.
  bool IsValid() const;
  // Racy outside the owner's thread: false means surely gone, true maybe alive.
  bool MaybeValid() const { return valid_.load(std::memory_order_acquire); }
  void Invalidate();
  // Lets the next thread that dereferences bind the flag.
  void DetachFromThread() { bound_thread_.store(0, std::memory_order_release); }

 private:
  friend class RefCountedThreadSafe<WeakReferenceFlag>;
  ~WeakReferenceFlag() = default;
  // Binds to the calling thread when unbound; true when on the bound thread.
  bool OnBoundThread() const;

  std::atomic<bool> valid_{true};
  mutable std::atomic<long> bound_thread_{0};
};

}  // namespace internal

template <class T>
class WeakPtrFactory;

template <class T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> > >
  WeakPtr(const WeakPtr<U>& other) : ptr_(other.ptr_), flag_(other.flag_) {}

  // The object, or null once it is gone (or off the owner's thread).
  T* get() const { return flag_ && flag_->IsValid() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  // Usable on any thread: false when the owner is surely gone.
  bool MaybeValid() const { return flag_ && flag_->MaybeValid(); }
  void reset() {
    ptr_ = nullptr;
    flag_ = nullptr;
  }

 private:
  template <class U>
  friend class WeakPtr;
  friend class WeakPtrFactory<T>;
  WeakPtr(T* ptr, const scoped_refptr<internal::WeakReferenceFlag>& flag)
      : ptr_(ptr), flag_(flag) {}

  T* ptr_ = nullptr;
  scoped_refptr<internal::WeakReferenceFlag> flag_;
};

template <class T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr), flag_(new internal::WeakReferenceFlag) {}
  ~WeakPtrFactory() { flag_->Invalidate(); }

  // Any thread, while the owner lives.
  WeakPtr<T> GetWeakPtr() const { return WeakPtr<T>(ptr_, flag_); }
  // Owner's thread: every pointer handed out so far answers null from now
  // on; later ones are valid again. No other thread may be calling
  // GetWeakPtr meanwhile.
  void InvalidateWeakPtrs() {
    flag_->Invalidate();
    flag_ = new internal::WeakReferenceFlag;
  }
  bool HasWeakPtrs() const { return !flag_->HasOneRef(); }
  // For an owner made on one thread and used on another.
  void DetachFromThread() { flag_->DetachFromThread(); }

 private:
  T* ptr_;
  scoped_refptr<internal::WeakReferenceFlag> flag_;

  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;
};

// Binds |function| to a weakly held receiver: the result calls |function|
// with the receiver, the bound |args| and then the arguments it is run with,
// only while the receiver lives (run it on the receiver's thread), and
// otherwise does nothing. |function| is a method of the receiver's class or
// anything callable with a T* first; the bound arguments are stored by value
// and moved into the call. The result is meant to become a OnceClosure (no
// arguments left) or a OnceCallback (base/once_callback.h), which run it at
// most once.
//
//   BrindleThread::PostTask(BrindleThread::DB, FROM_HERE,
//       base::BindWeak(weak_factory_.GetWeakPtr(), &Cache::Store, id, std::move(owned)));
//   provider->GetAlbums(base::BindWeak(weak_factory_.GetWeakPtr(), &Page::OnAlbums));
// (Kept unformatted: the formatter misreads a constrained template lambda.)
// clang-format off
template <class T, class Function, class... Args>
auto BindWeak(const WeakPtr<T>& receiver, Function function, Args&&... args) {
  return [receiver, function = std::move(function),
          bound = std::tuple<std::decay_t<Args>...>(std::forward<Args>(args)...)]<class... Rest>(
             Rest&&... rest) mutable
           requires std::is_invocable_v<Function&, T*, std::decay_t<Args>&&..., Rest&&...>
  {
    T* object = receiver.get();
    if (!object) return;
    std::apply(
        [&](auto&... xs) {
          std::invoke(function, object, std::move(xs)..., std::forward<Rest>(rest)...);
        },
        bound);
  };
}
// clang-format on

}  // namespace base

#endif  // BASE_WEAK_PTR_H_

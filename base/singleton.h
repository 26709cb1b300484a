#ifndef BASE_SINGLETON_H_
#define BASE_SINGLETON_H_

#include <sched.h>

#include <atomic>
#include <cstdint>

#include "base/at_exit.h"

// How a singleton is made and destroyed.
template <typename Type>
struct DefaultSingletonTraits {
  static Type* New() { return new Type(); }
  static void Delete(Type* x) { delete x; }
  // Destroyed by the innermost at-exit manager.
  static const bool kRegisterAtExit = true;
};

// Never destroyed.
template <typename Type>
struct LeakySingletonTraits : public DefaultSingletonTraits<Type> {
  static const bool kRegisterAtExit = false;
};

// A lazily created process-wide object. The first caller claims creation
// with a compare-exchange; concurrent callers yield until the pointer is
// published. The object is destroyed by the at-exit manager, after which the
// next get() creates a new one (tests with nested managers rely on that).
template <typename Type, typename Traits = DefaultSingletonTraits<Type>,
          typename DifferentiatingType = Type>
class Singleton {
 public:
  static Type* get() {
    static constexpr uintptr_t kBeingCreated = 1;
    uintptr_t value = instance_.load(std::memory_order_acquire);
    if (value > kBeingCreated) return reinterpret_cast<Type*>(value);

    uintptr_t expected = 0;
    if (instance_.compare_exchange_strong(expected, kBeingCreated, std::memory_order_acq_rel)) {
      Type* object = Traits::New();
      instance_.store(reinterpret_cast<uintptr_t>(object), std::memory_order_release);
      if (Traits::kRegisterAtExit) base::AtExitManager::RegisterCallback(OnExit, nullptr);
      return object;
    }
    // Another thread is creating it: wait until it is published.
    for (;;) {
      value = instance_.load(std::memory_order_acquire);
      if (value > kBeingCreated) return reinterpret_cast<Type*>(value);
      if (value == 0) return get();  // Destroyed meanwhile; create anew.
      sched_yield();
    }
  }

  // The object if it exists, without creating it.
  static Type* GetIfExists() {
    uintptr_t value = instance_.load(std::memory_order_acquire);
    return value > 1 ? reinterpret_cast<Type*>(value) : nullptr;
  }

 private:
  static void OnExit(void*) {
    uintptr_t value = instance_.exchange(0, std::memory_order_acq_rel);
    if (value > 1) Traits::Delete(reinterpret_cast<Type*>(value));
  }

  static std::atomic<uintptr_t> instance_;
};

template <typename Type, typename Traits, typename DifferentiatingType>
std::atomic<uintptr_t> Singleton<Type, Traits, DifferentiatingType>::instance_{0};

#endif  // BASE_SINGLETON_H_

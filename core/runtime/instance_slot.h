#ifndef CORE_RUNTIME_INSTANCE_SLOT_H_
#define CORE_RUNTIME_INSTANCE_SLOT_H_

#include <atomic>

#include "base/logging.h"

// Where a class's GetInstance() finds the one object of it the data layer's
// owner made (core/context/data_layer_owner.h). The owner fills the slot when
// it makes the object and clears it before the object goes; the class's own
// GetInstance(), defined in the class's folder, only reads it. Nothing is made
// here: an empty slot reads as null.
//
// Any thread reads; only the owner sets and clears, on its stated thread.
template <class T>
class InstanceSlot {
 public:
  static T* Get() { return Slot().load(std::memory_order_acquire); }

  // Fills the empty slot with |object|; a slot already holding another one
  // is a fault (two owners at once) and keeps what it holds.
  static void Set(T* object) {
    T* expected = nullptr;
    CHECK(Slot().compare_exchange_strong(expected, object, std::memory_order_acq_rel));
  }

  // Empties the slot if it holds |object|.
  static void Clear(T* object) {
    T* expected = object;
    Slot().compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }

 private:
  static std::atomic<T*>& Slot() {
    static std::atomic<T*> slot{nullptr};
    return slot;
  }
};

#endif  // CORE_RUNTIME_INSTANCE_SLOT_H_

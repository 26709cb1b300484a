#ifndef BASE_INLINE_VECTOR_H_
#define BASE_INLINE_VECTOR_H_

// A vector whose first N elements live inside it: it allocates only once it
// holds more. For the small lists of objects made by the thousand (a queued
// write's statements and rows), where a heap block per list costs more than
// the list's work.
//
// Elements move when it grows (past N, and then as std::vector's do), so a
// pointer or iterator into it is good only until the next emplace_back.
// Neither copied nor moved.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "base/basictypes.h"

namespace base {

template <class T, size_t N>
class InlineVector {
  static_assert(N > 0);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  InlineVector() = default;
  ~InlineVector() {
    clear();
    if (!is_inline()) ::operator delete(data_);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) {
      // Made before the elements move: an argument may be one of them.
      T value(std::forward<Args>(args)...);
      Grow();
      return *new (data_ + size_++) T(std::move(value));
    }
    return *new (data_ + size_++) T(std::forward<Args>(args)...);
  }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  void push_back(const T& value) { emplace_back(value); }

  void clear() {
    std::destroy(data_, data_ + size_);
    size_ = 0;
  }

 private:
  bool is_inline() const { return data_ == reinterpret_cast<const T*>(inline_); }

  void Grow() {
    const size_t capacity = capacity_ * 2;
    T* grown = static_cast<T*>(::operator new(capacity * sizeof(T)));
    std::uninitialized_move(data_, data_ + size_, grown);
    std::destroy(data_, data_ + size_);
    if (!is_inline()) ::operator delete(data_);
    data_ = grown;
    capacity_ = capacity;
  }

  alignas(T) unsigned char inline_[N * sizeof(T)];
  T* data_ = reinterpret_cast<T*>(inline_);
  size_t size_ = 0;
  size_t capacity_ = N;

  DISALLOW_COPY_AND_ASSIGN(InlineVector);
};

}  // namespace base

#endif  // BASE_INLINE_VECTOR_H_

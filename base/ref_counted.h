#ifndef BASE_REF_COUNTED_H_
#define BASE_REF_COUNTED_H_

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>

#include "base/basictypes.h"

namespace base {

namespace subtle {

class RefCountedBase {
 public:
  bool HasOneRef() const { return ref_count_ == 1; }

 protected:
  RefCountedBase() = default;
  ~RefCountedBase() = default;
  void AddRef() const { ++ref_count_; }
  // Returns true when the object should delete itself.
  bool Release() const { return --ref_count_ == 0; }

 private:
  mutable int ref_count_ = 0;
  DISALLOW_COPY_AND_ASSIGN(RefCountedBase);
};

class RefCountedThreadSafeBase {
 public:
  bool HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }

 protected:
  RefCountedThreadSafeBase() = default;
  ~RefCountedThreadSafeBase() = default;
  void AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  // Returns true when the object should delete itself.
  bool Release() const { return ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }

 private:
  mutable std::atomic<int> ref_count_{0};
  DISALLOW_COPY_AND_ASSIGN(RefCountedThreadSafeBase);
};

}  // namespace subtle

// A reference count for objects used on one thread only.
template <class T>
class RefCounted : public subtle::RefCountedBase {
 public:
  RefCounted() = default;
  void AddRef() const { subtle::RefCountedBase::AddRef(); }
  void Release() const {
    if (subtle::RefCountedBase::Release()) delete static_cast<const T*>(this);
  }

 protected:
  ~RefCounted() = default;
};

template <class T, typename Traits>
class RefCountedThreadSafe;

// Default traits: delete the object on whichever thread drops the last reference.
template <typename T>
struct DefaultRefCountedThreadSafeTraits {
  static void Destruct(const T* x) {
    RefCountedThreadSafe<T, DefaultRefCountedThreadSafeTraits>::DeleteInternal(x);
  }
};

// A reference count that may be taken and dropped on any thread.
template <class T, typename Traits = DefaultRefCountedThreadSafeTraits<T> >
class RefCountedThreadSafe : public subtle::RefCountedThreadSafeBase {
 public:
  RefCountedThreadSafe() = default;
  void AddRef() const { subtle::RefCountedThreadSafeBase::AddRef(); }
  void Release() const {
    if (subtle::RefCountedThreadSafeBase::Release()) Traits::Destruct(static_cast<const T*>(this));
  }

 protected:
  ~RefCountedThreadSafe() = default;

 private:
  friend struct DefaultRefCountedThreadSafeTraits<T>;
  static void DeleteInternal(const T* x) { delete x; }
};

// A thread-safe ref-counted wrapper of any value.
template <typename T>
class RefCountedData : public RefCountedThreadSafe<RefCountedData<T> > {
 public:
  RefCountedData() : data() {}
  explicit RefCountedData(const T& in_value) : data(in_value) {}
  T data;

 private:
  friend class RefCountedThreadSafe<RefCountedData<T> >;
  ~RefCountedData() = default;
};

// Bytes shared between threads (photo data, thumbnails, reply bodies).
class RefCountedString : public RefCountedThreadSafe<RefCountedString> {
 public:
  RefCountedString() = default;
  explicit RefCountedString(std::string s) : data_(std::move(s)) {}
  // Takes the contents of |to_destroy|, leaving it empty.
  static RefCountedString* TakeString(std::string* to_destroy) {
    RefCountedString* self = new RefCountedString;
    to_destroy->swap(self->data_);
    return self;
  }
  const unsigned char* front() const {
    return data_.empty() ? nullptr : reinterpret_cast<const unsigned char*>(data_.data());
  }
  size_t size() const { return data_.size(); }
  std::string& data() { return data_; }
  const std::string& data() const { return data_; }

 private:
  friend class RefCountedThreadSafe<RefCountedString>;
  ~RefCountedString() = default;
  std::string data_;
};

// How scoped_refptr takes and drops a reference. Types whose count lives
// outside the object (protocol-buffer messages) specialise this.
template <class T, class Enable = void>
struct RefCountTraits {
  static void AddRef(T* p) { p->AddRef(); }
  static void Release(T* p) { p->Release(); }
};

}  // namespace base

// A smart pointer that holds one reference to a ref-counted object.
template <class T>
class scoped_refptr {
 public:
  typedef T element_type;

  scoped_refptr() : ptr_(nullptr) {}
  scoped_refptr(std::nullptr_t) : ptr_(nullptr) {}
  scoped_refptr(T* p) : ptr_(p) {
    if (ptr_) base::RefCountTraits<T>::AddRef(ptr_);
  }
  scoped_refptr(const scoped_refptr<T>& r) : ptr_(r.ptr_) {
    if (ptr_) base::RefCountTraits<T>::AddRef(ptr_);
  }
  template <typename U>
  scoped_refptr(const scoped_refptr<U>& r) : ptr_(r.get()) {
    if (ptr_) base::RefCountTraits<T>::AddRef(ptr_);
  }
  scoped_refptr(scoped_refptr<T>&& r) noexcept : ptr_(r.ptr_) { r.ptr_ = nullptr; }
  template <typename U>
  scoped_refptr(scoped_refptr<U>&& r) noexcept : ptr_(r.release()) {}

  ~scoped_refptr() {
    if (ptr_) base::RefCountTraits<T>::Release(ptr_);
  }

  T* get() const { return ptr_; }
  operator T*() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }

  // Gives up the reference without releasing it.
  T* release() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

  scoped_refptr<T>& operator=(T* p) {
    if (p) base::RefCountTraits<T>::AddRef(p);
    T* old = ptr_;
    ptr_ = p;
    if (old) base::RefCountTraits<T>::Release(old);
    return *this;
  }
  scoped_refptr<T>& operator=(const scoped_refptr<T>& r) { return *this = r.ptr_; }
  template <typename U>
  scoped_refptr<T>& operator=(const scoped_refptr<U>& r) {
    return *this = r.get();
  }
  scoped_refptr<T>& operator=(scoped_refptr<T>&& r) noexcept {
    if (this != &r) {
      T* old = ptr_;
      ptr_ = r.ptr_;
      r.ptr_ = nullptr;
      if (old) base::RefCountTraits<T>::Release(old);
    }
    return *this;
  }

  void swap(T** pp) {
    T* p = ptr_;
    ptr_ = *pp;
    *pp = p;
  }
  void swap(scoped_refptr<T>& r) { swap(&r.ptr_); }

 protected:
  T* ptr_;
};

template <typename T>
scoped_refptr<T> make_scoped_refptr(T* t) {
  return scoped_refptr<T>(t);
}

#endif  // BASE_REF_COUNTED_H_

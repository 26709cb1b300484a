#ifndef CORE_SQL_RECYCLED_BLOCKS_H_
#define CORE_SQL_RECYCLED_BLOCKS_H_

// Memory for the cache's queued writes, which are made and dropped by the
// thousand on one thread: a block freed on a thread stays with that thread,
// and the next block of its size class taken there is that one, without a
// trip through the general allocator.
//
// The rules:
// - A block goes back with the size it was taken with (Free(p, n) after
//   Allocate(n)), on any thread; the thread that frees it keeps it.
// - Blocks of up to kLargestBlock bytes come in size classes (powers of two
//   from kSmallestBlock up); a larger one comes from and goes straight back
//   to the general allocator.
// - A thread keeps at most kMaxKeptBytes of freed blocks; what a full
//   thread frees goes back to the general allocator, and so does all a
//   thread keeps when it ends.
// - Under AddressSanitizer a kept block is poisoned, and a block handed out
//   is addressable only for the bytes asked for: a use after Free, or past
//   the end, is reported as the general allocator's blocks would be.

#include <cstddef>
#include <new>

namespace sql {

class RecycledBlocks {
 public:
  static constexpr size_t kSmallestBlock = 32;
  static constexpr size_t kLargestBlock = 4096;
  static constexpr size_t kMaxKeptBytes = 8 << 20;

  // A block of at least |size| bytes, aligned as operator new aligns.
  static void* Allocate(size_t size);
  // Gives back a block Allocate(|size|) answered (null is ignored).
  static void Free(void* block, size_t size);

  // The bytes a block taken for |size| really holds (its class's size, or
  // |size| itself past kLargestBlock).
  static size_t BlockSize(size_t size);
  // The bytes of freed blocks the calling thread keeps now.
  static size_t KeptBytes();
};

// Objects of a class deriving from this one (a class with a virtual
// destructor hands delete its real size) live in recycled blocks.
struct RecycledObject {
  static void* operator new(size_t size) { return RecycledBlocks::Allocate(size); }
  static void operator delete(void* block, size_t size) { RecycledBlocks::Free(block, size); }
};

// A standard allocator over recycled blocks, for a container whose nodes
// come and go with the queued writes (the values they show until they are
// stored). Every one is equal to every other: a block goes back through any.
template <class T>
struct RecycledAllocator {
  typedef T value_type;
  RecycledAllocator() = default;
  template <class U>
  RecycledAllocator(const RecycledAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(RecycledBlocks::Allocate(n * sizeof(T)));
  }
  void deallocate(T* block, size_t n) { RecycledBlocks::Free(block, n * sizeof(T)); }

  template <class U>
  bool operator==(const RecycledAllocator<U>&) const {
    return true;
  }
};

}  // namespace sql

#endif  // CORE_SQL_RECYCLED_BLOCKS_H_

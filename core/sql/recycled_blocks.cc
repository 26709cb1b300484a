/*
 * Hands out memory in power-of-two sizes and keeps freed blocks in per-thread lists for reuse.
 * Free files a block under its class and Allocate takes the newest one back, both adjusting the
 * byte count that limits what a thread keeps. The lists are thread-local, so no lock is taken.
 * Once a thread's lists are destroyed, both calls fall back to the general allocator.
 */
#include "core/sql/recycled_blocks.h"

#include <bit>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SQL_BLOCKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SQL_BLOCKS_ASAN 1
#endif
#endif

#if defined(SQL_BLOCKS_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace sql {

namespace {

// From 32 to 4096 this is 13 - 6 + 1 = 8 classes.
constexpr int kClasses = std::bit_width(RecycledBlocks::kLargestBlock) -
                         std::bit_width(RecycledBlocks::kSmallestBlock) + 1;
static_assert(std::has_single_bit(RecycledBlocks::kSmallestBlock) &&
              std::has_single_bit(RecycledBlocks::kLargestBlock));

// |size| is at most kLargestBlock.
int ClassOf(size_t size) {
  // Also keeps size 0 away from the size - 1 below, which would wrap around.
  if (size <= RecycledBlocks::kSmallestBlock) return 0;
  // Rounds up: 64 gives 6 - 5 = class 1 (64 bytes), 65 gives 7 - 5 = class 2 (128 bytes).
  return std::bit_width(size - 1) - std::bit_width(RecycledBlocks::kSmallestBlock - 1);
}

size_t ClassSize(int c) { return RecycledBlocks::kSmallestBlock << c; }

void Poison(void* block, size_t size) {
#if defined(SQL_BLOCKS_ASAN)
  ASAN_POISON_MEMORY_REGION(block, size);
#else
  (void)block;
  (void)size;
#endif
}

void Unpoison(void* block, size_t size) {
#if defined(SQL_BLOCKS_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
  (void)block;
  (void)size;
#endif
}

// The freed blocks a thread keeps, by size class.
struct Kept {
  ~Kept();
  std::vector<void*> blocks[kClasses];
  size_t bytes = 0;
};

// Set once the thread's Kept is gone (its blocks were given back); a block
// freed later in the thread's end goes to the general allocator.
thread_local bool t_ended = false;
thread_local Kept t_kept;

Kept::~Kept() {
  // t_ended has no destructor, so it can still be read after t_kept is gone.
  t_ended = true;
  for (int c = 0; c < kClasses; ++c) {
    for (void* block : blocks[c]) {
      Unpoison(block, ClassSize(c));
      ::operator delete(block);
    }
    blocks[c].clear();
  }
  bytes = 0;
}

Kept* ThreadKept() { return t_ended ? nullptr : &t_kept; }

}  // namespace

// static
void* RecycledBlocks::Allocate(size_t size) {
  if (size > kLargestBlock) return ::operator new(size);
  const int c = ClassOf(size);
  void* block = nullptr;
  Kept* kept = ThreadKept();
  if (kept && !kept->blocks[c].empty()) {
    block = kept->blocks[c].back();
    kept->blocks[c].pop_back();
    kept->bytes -= ClassSize(c);
  } else {
    // Takes the full class size, not |size|, so that the block can later serve any request of its
    // class.
    block = ::operator new(ClassSize(c));
    Poison(block, ClassSize(c));
  }
  // For 40 bytes the block holds 64, and under AddressSanitizer the last 24 stay poisoned.
  Unpoison(block, size);
  return block;
}

// static
void RecycledBlocks::Free(void* block, size_t size) {
  if (!block) return;
  if (size > kLargestBlock) {
    ::operator delete(block);
    return;
  }
  // The class comes from the caller's |size| alone. A 64-byte block freed as 100 would later be
  // handed out as 128 bytes.
  const int c = ClassOf(size);
  Kept* kept = ThreadKept();
  // The limit itself is allowed: with 8388576 bytes kept, a 32-byte block still fits and a 64-byte
  // one goes back.
  if (!kept || kept->bytes + ClassSize(c) > kMaxKeptBytes) {
    Unpoison(block, ClassSize(c));
    ::operator delete(block);
    return;
  }
  Poison(block, ClassSize(c));
  kept->blocks[c].push_back(block);
  kept->bytes += ClassSize(c);
}

// static
size_t RecycledBlocks::BlockSize(size_t size) {
  // Example: 100 gives 128, while 5000 stays 5000.
  return size > kLargestBlock ? size : ClassSize(ClassOf(size));
}

// static
size_t RecycledBlocks::KeptBytes() {
  Kept* kept = ThreadKept();
  return kept ? kept->bytes : 0;
}

}  // namespace sql

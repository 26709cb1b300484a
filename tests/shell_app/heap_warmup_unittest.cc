// The heap warm-up: thread 0's allocations after it find pages already
// written (resident), so that their first writes cost no page fault.

#include "brindle/shell/heap_warmup.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gtest/gtest.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define BRINDLE_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLE_OWN_ALLOCATOR 1
#endif
#endif

// Pages of [block, block + bytes) not resident in memory.
size_t PagesNotResident(void* block, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(block) + bytes;
  std::vector<unsigned char> resident((end - begin + page - 1) / page);
  EXPECT_EQ(0, mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()));
  size_t missing = 0;
  for (unsigned char r : resident) missing += (r & 1) ? 0 : 1;
  return missing;
}

TEST(HeapWarmupTest, LaterAllocationsOfThisThreadFindWrittenPages) {
#if defined(BRINDLE_OWN_ALLOCATOR)
  GTEST_SKIP() << "the sanitizer's allocator keeps no heap of the system's";
#else
  HeapWarmup warmup;
  warmup.Finish();
  // About six megabytes, in blocks of the sizes a start-up allocates: more
  // than any free room the test's heap held before, so that without the
  // warm-up most of it would come from never-written pages.
  constexpr size_t kSizes[] = {100 * 1024, 4096, 64 * 1024, 700, 32 * 1024};
  std::vector<void*> taken;
  size_t bytes = 0, missing = 0;
  for (size_t i = 0; bytes < 6 * 1024 * 1024; ++i) {
    const size_t size = kSizes[i % std::size(kSizes)];
    void* block = std::malloc(size);
    ASSERT_NE(nullptr, block);
    missing += PagesNotResident(block, size);
    taken.push_back(block);
    bytes += size;
  }
  EXPECT_EQ(0u, missing) << "of " << bytes / 4096 << " pages";
  for (void* block : taken) std::free(block);
#endif
}

TEST(HeapWarmupTest, FinishedTwiceAndDestroyedWithoutFinishing) {
  {
    HeapWarmup warmup;
    warmup.Finish();
    warmup.Finish();
  }
  { HeapWarmup warmup; }
}

}  // namespace

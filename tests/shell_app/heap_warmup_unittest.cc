// The heap warm-up: thread 0's allocations after it find pages already
// written (resident), so that their first writes cost no page fault.

#include "brindle/shell/heap_warmup.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <thread>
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

// About six megabytes, in blocks of the sizes a start-up allocates: more
// than any free room the test's heap held before, so that without the
// warm-up most of it would come from never-written pages. Returns how many
// of their pages were not resident when taken.
size_t PagesNotResidentInNewBlocks(size_t* pages) {
  constexpr size_t kSizes[] = {100 * 1024, 4096, 64 * 1024, 700, 32 * 1024};
  std::vector<void*> taken;
  size_t bytes = 0, missing = 0;
  for (size_t i = 0; bytes < 6 * 1024 * 1024; ++i) {
    const size_t size = kSizes[i % std::size(kSizes)];
    void* block = std::malloc(size);
    if (!block) break;
    missing += PagesNotResident(block, size);
    taken.push_back(block);
    bytes += size;
  }
  for (void* block : taken) std::free(block);
  *pages = bytes / 4096;
  return missing;
}

// Written at once, or once released (the release may come from another
// thread, as the session-bus warm-up's does).
TEST(HeapWarmupTest, LaterAllocationsOfThisThreadFindWrittenPages) {
#if defined(BRINDLE_OWN_ALLOCATOR)
  GTEST_SKIP() << "the sanitizer's allocator keeps no heap of the system's";
#else
  for (HeapWarmup::Begin begin : {HeapWarmup::Begin::kAtOnce, HeapWarmup::Begin::kWhenReleased}) {
    HeapWarmup warmup(begin);
    if (begin == HeapWarmup::Begin::kWhenReleased) std::thread([&] { warmup.Release(); }).join();
    warmup.Finish();
    size_t pages = 0;
    EXPECT_EQ(0u, PagesNotResidentInNewBlocks(&pages))
        << "of " << pages << " pages, begun " << static_cast<int>(begin);
  }
#endif
}

// One never released ends when finished or destroyed, without waiting for a
// release; a release after the end, or twice, changes nothing.
TEST(HeapWarmupTest, EndsInEveryStep) {
  {
    HeapWarmup warmup(HeapWarmup::Begin::kWhenReleased);
    warmup.Finish();
    warmup.Release();
    warmup.Finish();
  }
  { HeapWarmup warmup(HeapWarmup::Begin::kWhenReleased); }
  {
    HeapWarmup warmup(HeapWarmup::Begin::kAtOnce);
    warmup.Release();
  }
}

}  // namespace

// The blocks the queued writes live in: kept per thread once freed, handed
// out again by size class, bounded, given back at a thread's end, and
// unusable while kept (under AddressSanitizer).

#include "core/sql/recycled_blocks.h"

#include <cstring>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

#if defined(__SANITIZE_ADDRESS__)
#define TEST_WITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_WITH_ASAN 1
#endif
#endif
#if defined(TEST_WITH_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using sql::RecycledBlocks;

// Each test runs on a thread of its own, so that it starts with nothing kept.
template <class Body>
void OnFreshThread(Body body) {
  std::thread thread([&] {
    ASSERT_EQ(0u, RecycledBlocks::KeptBytes());
    body();
  });
  thread.join();
}

TEST(RecycledBlocksTest, AFreedBlockIsHandedOutAgainWithinItsSizeClass) {
  struct Case {
    size_t freed;  // the size a block was taken and freed with
    size_t asked;  // the size asked for next
    size_t block;  // the size class of both
  } cases[] = {
      {1, 32, 32}, {32, 7, 32}, {33, 64, 64}, {100, 65, 128}, {3000, 4096, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freed);
    OnFreshThread([&] {
      EXPECT_EQ(c.block, RecycledBlocks::BlockSize(c.freed));
      EXPECT_EQ(c.block, RecycledBlocks::BlockSize(c.asked));
      void* block = RecycledBlocks::Allocate(c.freed);
      memset(block, 0x5a, c.freed);
      RecycledBlocks::Free(block, c.freed);
      EXPECT_EQ(c.block, RecycledBlocks::KeptBytes());
      void* again = RecycledBlocks::Allocate(c.asked);
      EXPECT_EQ(block, again);
      EXPECT_EQ(0u, RecycledBlocks::KeptBytes());
      memset(again, 0xa5, c.asked);  // All of what was asked is usable.
      RecycledBlocks::Free(again, c.asked);
    });
  }
}

TEST(RecycledBlocksTest, OtherClassesLargeBlocksAndOtherThreadsGetOtherBlocks) {
  OnFreshThread([] {
    void* small = RecycledBlocks::Allocate(64);
    RecycledBlocks::Free(small, 64);
    // Another class.
    void* larger = RecycledBlocks::Allocate(65);
    EXPECT_NE(small, larger);
    RecycledBlocks::Free(larger, 65);
    EXPECT_EQ(64u + 128u, RecycledBlocks::KeptBytes());
    // Past the largest class: the general allocator's, never kept.
    const size_t large = RecycledBlocks::kLargestBlock + 1;
    EXPECT_EQ(large, RecycledBlocks::BlockSize(large));
    void* big = RecycledBlocks::Allocate(large);
    memset(big, 1, large);
    RecycledBlocks::Free(big, large);
    EXPECT_EQ(64u + 128u, RecycledBlocks::KeptBytes());
    // Another thread keeps its own blocks and takes none of these.
    std::thread other([&] {
      EXPECT_EQ(0u, RecycledBlocks::KeptBytes());
      void* mine = RecycledBlocks::Allocate(64);
      EXPECT_NE(small, mine);
      RecycledBlocks::Free(mine, 64);
      EXPECT_EQ(64u, RecycledBlocks::KeptBytes());
    });
    other.join();
    EXPECT_EQ(64u + 128u, RecycledBlocks::KeptBytes());
    // A block freed on another thread than its own stays with that one.
    void* here = RecycledBlocks::Allocate(32);
    std::thread freeing([&] {
      RecycledBlocks::Free(here, 32);
      EXPECT_EQ(32u, RecycledBlocks::KeptBytes());
    });
    freeing.join();
    RecycledBlocks::Free(nullptr, 32);
    EXPECT_EQ(64u + 128u, RecycledBlocks::KeptBytes());
  });
}

TEST(RecycledBlocksTest, AThreadKeepsNoMoreThanItsBound) {
  OnFreshThread([] {
    const size_t size = 1024;
    const size_t count = RecycledBlocks::kMaxKeptBytes / size + 10;
    std::vector<void*> blocks;
    for (size_t i = 0; i < count; ++i) blocks.push_back(RecycledBlocks::Allocate(size));
    for (void* block : blocks) RecycledBlocks::Free(block, size);
    EXPECT_EQ(RecycledBlocks::kMaxKeptBytes, RecycledBlocks::KeptBytes());
    // Those kept are handed out again; then new ones are made.
    blocks.clear();
    for (size_t i = 0; i < count; ++i) blocks.push_back(RecycledBlocks::Allocate(size));
    EXPECT_EQ(0u, RecycledBlocks::KeptBytes());
    for (void* block : blocks) RecycledBlocks::Free(block, size);
  });
}

// A block freed late in a thread's end, after the thread gave back what it
// kept, goes to the general allocator (leak and use-after-free checks of the
// sanitizer builds watch both).
struct FreedAtThreadEnd {
  ~FreedAtThreadEnd() {
    RecycledBlocks::Free(block, 48);
    EXPECT_EQ(0u, RecycledBlocks::KeptBytes());
  }
  void* block = nullptr;
};

TEST(RecycledBlocksTest, AThreadsEndGivesBackWhatItKeptAndWhatIsFreedAfter) {
  std::thread thread([] {
    // Made before the thread's kept blocks, so ended after them.
    thread_local FreedAtThreadEnd late;
    std::vector<void*> blocks;
    for (size_t size : {16, 200, 2000, 2000}) blocks.push_back(RecycledBlocks::Allocate(size));
    RecycledBlocks::Free(blocks[0], 16);
    RecycledBlocks::Free(blocks[1], 200);
    RecycledBlocks::Free(blocks[2], 2000);
    RecycledBlocks::Free(blocks[3], 2000);
    EXPECT_EQ(32u + 256u + 2 * 2048u, RecycledBlocks::KeptBytes());
    late.block = RecycledBlocks::Allocate(48);
  });
  thread.join();
}

#if defined(TEST_WITH_ASAN)
TEST(RecycledBlocksTest, AKeptBlockCannotBeUsedAndAHandedOutOneOnlyForItsSize) {
  OnFreshThread([] {
    char* block = static_cast<char*>(RecycledBlocks::Allocate(40));
    EXPECT_FALSE(__asan_region_is_poisoned(block, 40));
    EXPECT_TRUE(__asan_address_is_poisoned(block + 40));
    EXPECT_TRUE(__asan_address_is_poisoned(block + 63));
    RecycledBlocks::Free(block, 40);
    EXPECT_TRUE(__asan_address_is_poisoned(block));
    EXPECT_TRUE(__asan_address_is_poisoned(block + 39));
    char* again = static_cast<char*>(RecycledBlocks::Allocate(50));
    ASSERT_EQ(block, again);
    EXPECT_FALSE(__asan_region_is_poisoned(again, 50));
    EXPECT_TRUE(__asan_address_is_poisoned(again + 50));
    RecycledBlocks::Free(again, 50);
  });
}
#endif

}  // namespace

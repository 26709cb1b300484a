// The counts of messages held by the thousand, as a batch of queued cache
// writes holds its photos: each count stays exact while others around it
// are taken and dropped in any order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/proto/message_ref.h"

namespace {

// The order in which the holders of the n messages let go, by index.
struct ReleaseOrder {
  const char* name;
  std::vector<size_t> (*order)(size_t n);
};

std::vector<size_t> Made(size_t n) {
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  return order;
}

std::vector<size_t> Reversed(size_t n) {
  std::vector<size_t> order = Made(n);
  std::reverse(order.begin(), order.end());
  return order;
}

std::vector<size_t> EveryOtherFirst(size_t n) {
  std::vector<size_t> order;
  for (size_t i = 0; i < n; i += 2) order.push_back(i);
  for (size_t i = 1; i < n; i += 2) order.push_back(i);
  return order;
}

std::vector<size_t> Scattered(size_t n) {
  std::vector<size_t> order = Made(n);
  uint32_t state = 12345;
  for (size_t i = n; i > 1; --i) {
    state = state * 1103515245u + 12345u;
    std::swap(order[i - 1], order[(state >> 8) % i]);
  }
  return order;
}

TEST(HeldMessageCountsTest, CountsStayExactWhileThousandsAreTakenAndDropped) {
  const ReleaseOrder kOrders[] = {
      {"in the order made", Made},
      {"reversed", Reversed},
      {"every other first", EveryOtherFirst},
      {"scattered", Scattered},
  };
  const size_t kMessages = 20000;
  for (const ReleaseOrder& order : kOrders) {
    SCOPED_TRACE(order.name);
    // Message i has 1 + i % 3 holders.
    std::vector<Protobuf::Photo*> photos;
    std::vector<std::vector<scoped_refptr<Protobuf::Photo>>> holders(kMessages);
    for (size_t i = 0; i < kMessages; ++i) {
      photos.push_back(new Protobuf::Photo);
      photos.back()->set_name("IMG_" + std::to_string(i));
      for (size_t h = 0; h <= i % 3; ++h) holders[i].emplace_back(photos.back());
    }
    const std::vector<size_t> releases = order.order(kMessages);
    for (size_t k = 0; k < releases.size(); ++k) {
      holders[releases[k]].clear();
      if (k % 4999 != 0 && k != releases.size() / 2) continue;
      // Every message still held has its own count, whatever went around it.
      size_t wrong = 0;
      for (size_t j = k + 1; j < releases.size(); ++j) {
        const size_t i = releases[j];
        if (Protobuf::GetMessageRefCount(photos[i]) != static_cast<int32>(1 + i % 3)) ++wrong;
      }
      ASSERT_EQ(wrong, 0u) << "after " << k + 1 << " released";
    }
  }
}

}  // namespace

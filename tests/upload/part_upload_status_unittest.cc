/*
 * Checks how PartUploadStatus cuts a buffer into parts and keeps a state for each one. Init fixes
 * the split from a part size and a buffer, the getters read it back by zero-based index, and
 * SetPartStatus moves single parts towards IsComplete. The parameterized cases rejoin the parts
 * and compare them with the source, while the plain tests cover indexes outside the split, input
 * that gives no parts, and a used object that is set up again or cleared.
 */
#include "core/transfer/part_upload_status.h"

#include <string>

#include <gtest/gtest.h>

#include "base/logging.h"

namespace {

scoped_refptr<base::RefCountedString> Data(size_t size) {
  std::string bytes(size, '\0');
  // 253 does not divide 524288, so neighbouring parts start with different bytes (0 at offset 0,
  // 72 at offset 524288) and a wrong order shows when they are joined.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 253);
  return new base::RefCountedString(bytes);
}

struct SplitCase {
  size_t size;
  int32 part_size;
  int32 count;
  int32 last_size;
};

class PartSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PartSplitTest, SplitsIntoPartsOfTheSize) {
  const SplitCase& c = GetParam();
  scoped_refptr<base::RefCountedString> data = Data(c.size);
  PartUploadStatus status;
  status.Init(c.part_size, data.get());
  ASSERT_EQ(c.count, status.part_count());
  std::string joined;
  for (int32 i = 0; i < c.count; ++i) {
    EXPECT_EQ(i + 1 < c.count ? c.part_size : c.last_size, status.GetPartSize(i));
    // Declared inside the loop because GetPartData appends to the string it is given.
    std::string part;
    ASSERT_TRUE(status.GetPartData(i, &part));
    EXPECT_EQ(static_cast<size_t>(status.GetPartSize(i)), part.size());
    joined += part;
  }
  EXPECT_EQ(data->data(), joined);
  EXPECT_FALSE(status.IsComplete());
  for (int32 i = 0; i < c.count; ++i) status.SetPartStatus(i, PartUploadStatus::DONE);
  EXPECT_TRUE(status.IsComplete());
}

// The last size is what the full parts leave: 1100000 - 2 * 524288 = 51424.
INSTANTIATE_TEST_SUITE_P(Sizes, PartSplitTest,
                         ::testing::Values(SplitCase{1048576, 524288, 2, 524288},
                                           SplitCase{1048577, 524288, 3, 1},
                                           SplitCase{1000, 524288, 1, 1000},
                                           SplitCase{1100000, 524288, 3, 51424},
                                           SplitCase{1, 1, 1, 1}));

TEST(PartUploadStatusTest, OutOfRangeIndexesAreRefused) {
  scoped_refptr<base::RefCountedString> data = Data(1048577);
  PartUploadStatus status;
  status.Init(524288, data.get());
  int failures = logging::GetCheckFailureCount();
  // 1048577 bytes make parts 0 to 2, so 3 is the first index past the end.
  for (int32 index : {-1, 3, 1000}) {
    EXPECT_EQ(0, status.GetPartSize(index));
    std::string part = "x";
    EXPECT_FALSE(status.GetPartData(index, &part));
    EXPECT_EQ("x", part);
    status.SetPartStatus(index, PartUploadStatus::DONE);
  }
  EXPECT_GT(logging::GetCheckFailureCount(), failures);
  EXPECT_FALSE(status.IsComplete());
}

TEST(PartUploadStatusTest, NoDataOrNoPartSizeGivesNoParts) {
  scoped_refptr<base::RefCountedString> empty = Data(0);
  scoped_refptr<base::RefCountedString> data = Data(100);
  struct {
    base::RefCountedString* data;
    int32 part_size;
  } cases[] = {{nullptr, 524288}, {empty.get(), 524288}, {data.get(), 0}, {data.get(), -5}};
  for (const auto& c : cases) {
    PartUploadStatus status;
    status.Init(c.part_size, c.data);  // reported, never divides by zero
    EXPECT_EQ(0, status.part_count());
    // With no parts there is nothing left waiting, so the status counts as complete.
    EXPECT_TRUE(status.IsComplete());
  }
}

TEST(PartUploadStatusTest, InitAgainMakesEveryPartWaiting) {
  scoped_refptr<base::RefCountedString> data = Data(3000);
  PartUploadStatus status;
  status.Init(1000, data.get());
  status.SetPartStatus(0, PartUploadStatus::DONE);
  status.SetPartStatus(1, PartUploadStatus::SENDING);
  status.Init(1000, data.get());
  for (int32 i = 0; i < 3; ++i) EXPECT_EQ(PartUploadStatus::WAITING, status.GetPartStatus(i));
  status.Clear();
  EXPECT_EQ(0, status.part_count());
  EXPECT_EQ(0, status.part_size());
  EXPECT_TRUE(status.IsComplete());
}

}  // namespace

// The thumbnail workers' decoding against crafted pictures: the same decode
// limits as the import. A grid thumbnail is decoded in a child process whose
// memory is measured; an album cover, which keeps the whole image, gets no
// bitmap above the bitmap limit.

#include <gtest/gtest.h>

#include <string>

#include <QImage>

#include "brindle/data/thumb_decode.h"
#include "core/image/image_codec.h"
#include "tests/hostile/hostile_images.h"
#include "tests/hostile/limited_child.h"
#include "tests/image/test_images.h"

namespace {

const int64_t kMiB = 1024 * 1024;

TEST(HostileThumbnailTest, CraftedPicturesKeepToTheDecodeLimits) {
  const int64_t max_bitmap = image_codec::GetDecodeLimits().max_bitmap_pixels;
  struct Case {
    const char* name;
    std::string bytes;
    bool decodes;
    int64_t peak;
  } cases[] = {
      {"PNG bomb over the pixel limit", hostile_test::MakeZeroPng(23170, 23170, 23170, false, 1),
       false, 16 * kMiB},
      // Its short side is already the thumbnail's: it comes as a bitmap of
      // the bitmap limit, halved, 52 MB.
      {"PNG strip of 131 x 400000", hostile_test::MakeZeroPng(131, 400000, 400000, false, 1), true,
       96 * kMiB},
      {"JPEG header alone claiming 8000 x 8000",
       hostile_test::WithoutScanData(
           hostile_test::WithFrameSize(image_test::MakeGrayJpeg(16, 16, false, true), 8000, 8000),
           true),
       false, 16 * kMiB},
      {"hollow DNG", image_test::MakeDng(40, 40, 0, std::string(), 6000, 4000), false, 16 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const scoped_refptr<base::RefCountedString> bytes = new base::RefCountedString(c.bytes);
    hostile_test::ChildOutcome outcome = hostile_test::RunLimited(
        [&] { return DecodeThumbnail(bytes, 1, false).thumbnail.isNull() == c.decodes ? 1 : 0; },
        120);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code) << outcome.Describe();
    EXPECT_LT(outcome.peak_growth, hostile_test::PeakAllowance(c.peak)) << outcome.Describe();
    const DecodedThumbnail cover = DecodeThumbnail(bytes, 1, true);
    EXPECT_EQ(c.decodes, !cover.thumbnail.isNull());
    EXPECT_EQ(c.decodes, !cover.image.isNull());
    EXPECT_LE(int64_t(cover.image.width()) * cover.image.height(), max_bitmap);
  }
}

}  // namespace
